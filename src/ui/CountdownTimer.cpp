#include "ui/CountdownTimer.h"

#include "core/ScreenBase.h"
#include "engine/core/Engine.h"
#include "engine/ui/Label.h"

#include <fmt/format.h>

namespace tambrell {

void CountdownTimer::StartCountdown(int seconds, std::function<void()> callback) {
    if (auto* old = _runner.Get()) old->StopRoutine(_routine);
    _routine = {};
    engine::Component* runner = ScreenBase::GetInstance();
    if (!runner) runner = this;
    _runner = runner;
    _routine = runner->StartRoutine(Countdown(seconds, std::move(callback)));
}

bool CountdownTimer::IsCounting() const { return static_cast<bool>(_routine); }

engine::Routine CountdownTimer::Countdown(int seconds, std::function<void()> callback) {
    // Runs on another component: this timer may go away meanwhile.
    engine::Ref<CountdownTimer> self(this);
    Owner().SetActive(true);
    int remaining = seconds;
    while (remaining > 0) {
        if (auto* text = self ? self->Text.Get() : nullptr) text->text = fmt::format("{}", remaining);
        --remaining;
        co_await engine::WaitSeconds{1};
    }
    if (callback) callback();
    if (auto* timer = self.Get()) {
        timer->_routine = {};
        timer->Owner().SetActive(false);
    }
}

} // namespace tambrell
