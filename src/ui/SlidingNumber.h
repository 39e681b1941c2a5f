#pragma once
// A number that counts toward its target: any distance takes the same time
// (1 / AnimationTime seconds of game time), then OnFinishSliding runs 0.2 s
// after the target is reached.

#include "engine/core/Object.h"
#include "engine/routine/Routine.h"

#include <functional>

namespace engine {
class Label;
}

namespace tambrell {

class SlidingNumber : public engine::Component {
public:
    static constexpr double FINISH_DELAY = 0.2;

    engine::Ref<engine::Label> Text;
    float AnimationTime = 1.5f;
    std::function<void()> OnFinishSliding;

    void SetNumber(float value);
    void AddToNumber(float value);
    /// Current value to 0; the text keeps what it shows.
    void ResetCurrentNumber() { _currentNumber = 0; }
    /// The target value.
    float GetNumber() const { return _desiredNumber; }
    float CurrentNumber() const { return _currentNumber; }

protected:
    void OnUpdate() override;

private:
    void ShowCurrent();
    engine::Routine FinishLater();

    float _desiredNumber = 0;
    float _initialNumber = 0;
    float _currentNumber = 0;
};

} // namespace tambrell
