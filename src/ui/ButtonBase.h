#pragma once
// The click sounds a button plays when the scene wires them to it.

#include "engine/core/Object.h"

namespace tambrell {

class ButtonBase : public engine::Component {
public:
    /// Enum::Sound::ClickButton, once; nothing when there is no audio service.
    void PlayButtonClick();
    /// Enum::Sound::CloseButton, once.
    void PlayButtonClose();
};

} // namespace tambrell
