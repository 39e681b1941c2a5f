#pragma once
// As JoystickTrigger, but the arrows fire on every frame while held; the
// confirm button fires only on the frame it goes down.

#include "ui/JoystickTrigger.h"

namespace tambrell {

class JoystickHoldTrigger : public JoystickTrigger {
protected:
    void OnUpdate() override {
        auto& input = GetEngine().GetInput();
        if (TableKeys) {
            if (auto aim = NavigationKeys::AimHeld(input)) EventFor(*aim).Invoke();
            else if (NavigationKeys::ShotDown(input)) CenterEvent.Invoke();
            return;
        }
        if (auto direction = NavigationKeys::DirectionHeld(input)) EventFor(*direction).Invoke();
        else if (NavigationKeys::ConfirmDown(input)) CenterEvent.Invoke();
    }
};

} // namespace tambrell
