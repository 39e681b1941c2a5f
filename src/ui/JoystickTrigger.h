#pragma once
// Turns the remote's keys into scene events where no selector links are
// needed (steering the aim on the table): the first of the arrows or the
// confirm button that went down this frame fires its event. Popups are not
// consulted.

#include "engine/core/Engine.h"
#include "engine/ui/UiEvent.h"
#include "ui/NavigationKeys.h"

namespace tambrell {

class JoystickTrigger : public engine::Component {
public:
    engine::UiEvent<> LeftEvent;
    engine::UiEvent<> RightEvent;
    engine::UiEvent<> UpEvent;
    engine::UiEvent<> DownEvent;
    engine::UiEvent<> CenterEvent;
    /// On the table: left and right come from the aim keys and the centre
    /// from the shot key, which the player may have bound away from the
    /// arrows and confirm; up and down stay the arrows.
    bool TableKeys = false;

    engine::UiEvent<>& EventFor(Enum::SelectDirection direction) {
        switch (direction) {
        case Enum::SelectDirection::Left: return LeftEvent;
        case Enum::SelectDirection::Right: return RightEvent;
        case Enum::SelectDirection::Up: return UpEvent;
        case Enum::SelectDirection::Down: break;
        }
        return DownEvent;
    }

protected:
    void OnUpdate() override {
        auto& input = GetEngine().GetInput();
        if (TableKeys) {
            if (input.GetKeyDown(NavigationKeys::AIM_LEFT)) LeftEvent.Invoke();
            else if (input.GetKeyDown(NavigationKeys::AIM_RIGHT)) RightEvent.Invoke();
            else if (NavigationKeys::ShotDown(input)) CenterEvent.Invoke();
            return;
        }
        if (auto direction = NavigationKeys::DirectionDown(input)) EventFor(*direction).Invoke();
        else if (NavigationKeys::ConfirmDown(input)) CenterEvent.Invoke();
    }
};

} // namespace tambrell
