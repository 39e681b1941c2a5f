#pragma once
// A push button that shows its pressed look for a moment before its click
// action runs. Buttons sharing one AnimatedButtonCheck form a group in which
// only one press is under way at a time.

#include "engine/core/Object.h"
#include "engine/ui/UiEvent.h"

namespace tambrell {

class AnimatedButtonCheck;

class AnimatedButton : public engine::Component {
public:
    /// Seconds of game time the pressed look shows, then the normal look.
    static constexpr double PRESSED_SECONDS = 0.15;
    static constexpr double RELEASED_SECONDS = 0.1;

    engine::Ref<tambrell::AnimatedButtonCheck> AnimatedButtonCheck;
    /// The click action.
    engine::UiEvent<> Events;
    engine::Ref<engine::SceneObject> UnActiveButton;
    engine::Ref<engine::SceneObject> ActiveButton;
    engine::Ref<engine::SceneObject> unActiveText;
    engine::Ref<engine::SceneObject> ActiveText;
    engine::Ref<engine::SceneObject> ButtonImage;
    bool IsUnactiveOnEnable = true;

    /// A press: ignored while the group's guard is set.
    void StartEvent();
    /// true: the normal look; false: the pressed look.
    void SetButtonUnactive(bool check);
    /// A press of this button is waiting for its click action to run.
    bool IsPressing() const { return _onClicked; }

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    engine::Routine Press();
    void ReleaseGuard();

    bool _onClicked = false;
    engine::RoutineHandle _press;
};

} // namespace tambrell
