#include "ui/AnimatedButton.h"

#include "engine/core/Engine.h"
#include "engine/routine/Routine.h"
#include "ui/AnimatedButtonCheck.h"

namespace tambrell {
namespace {

void Show(const engine::Ref<engine::SceneObject>& object, bool shown) {
    if (auto* o = object.Get()) o->SetActive(shown);
}

} // namespace

void AnimatedButton::StartEvent() {
    auto* guard = AnimatedButtonCheck.Get();
    if (guard) {
        if (guard->IsCanClicked) return;
        guard->IsCanClicked = true;
    }
    if (GetEngine().GetTime().TimeScale() == 0) {
        // A stopped clock would hold the press routine forever.
        ReleaseGuard();
        Events.Invoke();
        return;
    }
    if (_press) {
        // Left unfinished: a new press replaces it.
        StopRoutine(_press);
        _press = {};
        _onClicked = false;
    }
    _onClicked = true;
    _press = StartRoutine(Press());
    if (!_press) {
        // Inactive: nothing can run the press, so the group stays usable.
        _onClicked = false;
        ReleaseGuard();
    }
}

engine::Routine AnimatedButton::Press() {
    SetButtonUnactive(false);
    co_await engine::WaitSeconds{PRESSED_SECONDS};
    SetButtonUnactive(true);
    co_await engine::WaitSeconds{RELEASED_SECONDS};
    ReleaseGuard();
    _press = {};
    // Cleared before the action, which may press this button again.
    _onClicked = false;
    Events.Invoke();
}

void AnimatedButton::SetButtonUnactive(bool check) {
    Show(UnActiveButton, check);
    Show(unActiveText, check);
    Show(ActiveButton, !check);
    Show(ActiveText, !check);
}

void AnimatedButton::ReleaseGuard() {
    if (auto* guard = AnimatedButtonCheck.Get()) guard->IsCanClicked = false;
}

void AnimatedButton::OnEnable() {
    if (IsUnactiveOnEnable) SetButtonUnactive(true);
}

void AnimatedButton::OnDisable() {
    // Hiding the button kills its press routine; the guard it holds would
    // otherwise keep every button of the group dead. The pending click is
    // dropped with it.
    if (!_onClicked) return;
    StopRoutine(_press);
    _press = {};
    _onClicked = false;
    ReleaseGuard();
}

} // namespace tambrell
