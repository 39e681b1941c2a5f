#include "ui/ScrollbarIncrementer.h"

#include "engine/math/Math.h"
#include "engine/ui/Button.h"
#include "engine/ui/Slider.h"

namespace tambrell {

void ScrollbarIncrementer::StepBy(float delta, float limit) {
    auto* bar = Scrollbar.Get();
    if (!bar) return;
    bar->SetValue(engine::Clamp01(bar->Value() + delta));
    if (auto* trigger = Trigger.Get()) trigger->SetEnabled(bar->Value() != limit);
    if (auto* other = ButtonAction.Get()) other->SetInteractable(true);
}

void ScrollbarIncrementer::OnPointerDown(bool increment) {
    StopRoutine(_routine);
    _routine = StartRoutine(Repeat(increment));
}

void ScrollbarIncrementer::OnPointerUp() {
    StopRoutine(_routine);
    _routine = {};
}

engine::Routine ScrollbarIncrementer::Repeat(bool increment) {
    while (true) {
        co_await engine::WaitSeconds{HoldFrequency};
        if (increment) Increment();
        else Decrement();
    }
}

} // namespace tambrell
