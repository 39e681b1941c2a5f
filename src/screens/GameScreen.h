#pragma once
// The game scene's controller. Built so far: it starts, records whether the
// device is a television, runs the sign-in sequence (its local part) behind
// the loading indicator and then applies the frame-rate policy; the menu and
// the table come with the later work.

#include "core/ScreenBase.h"

namespace tambrell {

class GameScreen : public ScreenBase {
public:
    bool IsAndroidTv = false;
    bool checkmenu = false;

protected:
    void OnStart() override;
};

} // namespace tambrell
