#include "gameplay/Flicker.h"

namespace tambrell {

void Flicker::Show(bool shown) {
    for (auto& o : Objects)
        if (auto* obj = o.Get()) obj->SetActive(shown);
}

void Flicker::SetFlicker(float seconds, std::function<void()> callback) {
    StopFlicker();
    _routine = StartRoutine(Blink(seconds, std::move(callback)));
}

void Flicker::StopFlicker() {
    if (_routine) StopRoutine(_routine);
    _routine = {};
    Show(true);
}

engine::Routine Flicker::Blink(float seconds, std::function<void()> callback) {
    float timer = 0;
    // Whole blinks: with 1 s the objects blink three times (1.2 s).
    while (timer < seconds - 1e-6f) {
        Show(false);
        co_await engine::WaitSeconds{FLICKER_DELAY};
        timer += FLICKER_DELAY;
        Show(true);
        co_await engine::WaitSeconds{FLICKER_DELAY};
        timer += FLICKER_DELAY;
    }
    _routine = {};
    if (callback) callback();
}

} // namespace tambrell
