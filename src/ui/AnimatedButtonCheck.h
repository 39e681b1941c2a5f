#pragma once
// The click guard shared by a group of animated buttons: while one press of
// the group is under way, the others are ignored.

#include "engine/core/Object.h"

namespace tambrell {

class AnimatedButtonCheck : public engine::Component {
public:
    /// A press in the group is under way.
    bool IsCanClicked = false;

protected:
    // A panel shown again starts with a usable group, whatever a press left
    // behind when it was hidden.
    void OnEnable() override { IsCanClicked = false; }
};

} // namespace tambrell
