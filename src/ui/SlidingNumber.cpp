#include "ui/SlidingNumber.h"

#include "engine/core/Engine.h"
#include "engine/ui/Label.h"

#include <cmath>
#include <fmt/format.h>

namespace tambrell {

void SlidingNumber::SetNumber(float value) {
    _initialNumber = _currentNumber;
    _desiredNumber = value;
    ShowCurrent();
}

void SlidingNumber::AddToNumber(float value) {
    _initialNumber = _currentNumber;
    _desiredNumber += value;
    ShowCurrent();
}

void SlidingNumber::OnUpdate() {
    if (_currentNumber == _desiredNumber) return;
    float dt = static_cast<float>(GetEngine().GetTime().DeltaTime());
    _currentNumber += AnimationTime * dt * (_desiredNumber - _initialNumber);
    bool rising = _desiredNumber > _initialNumber;
    if ((rising && _currentNumber >= _desiredNumber) || (!rising && _currentNumber <= _desiredNumber)) {
        _currentNumber = _desiredNumber;
        StartRoutine(FinishLater());
    }
    ShowCurrent();
}

engine::Routine SlidingNumber::FinishLater() {
    co_await engine::WaitSeconds{FINISH_DELAY};
    if (OnFinishSliding) OnFinishSliding();
}

void SlidingNumber::ShowCurrent() {
    // Whole number, rounded as a number format of "0" rounds.
    if (auto* text = Text.Get()) text->text = fmt::format("{}", static_cast<long long>(std::llround(_currentNumber)));
}

} // namespace tambrell
