#pragma once
// A stepper button for a scrollbar: a click steps once; held down, it steps
// every HoldFrequency seconds (the first step one period after the press).
// The scrollbar is a slider whose value runs from 0 to 1.

#include "engine/core/Object.h"
#include "engine/routine/Routine.h"

namespace engine {
class Button;
class Slider;
}

namespace tambrell {

class ScrollbarIncrementer : public engine::Component {
public:
    engine::Ref<engine::Slider> Scrollbar;
    /// The stepper button's pointer-event receiver: enabled only while the
    /// value can still move its way.
    engine::Ref<engine::Component> Trigger;
    /// The button of the other direction, made usable again by a step.
    engine::Ref<engine::Button> ButtonAction;
    float Step = 0.1f;
    float HoldFrequency = 0.1f;

    void Increment() { StepBy(Step, 1.0f); }
    void Decrement() { StepBy(-Step, 0.0f); }
    void OnPointerDown(bool increment);
    void OnPointerUp();
    bool IsRepeating() const { return static_cast<bool>(_routine); }

private:
    void StepBy(float delta, float limit);
    engine::Routine Repeat(bool increment);

    engine::RoutineHandle _routine;
};

} // namespace tambrell
