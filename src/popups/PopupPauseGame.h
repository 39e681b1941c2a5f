#pragma once
// The pause menu: resume and leave.

#include "popups/PopupBase.h"
#include "popups/PopupParts.h"

#include <functional>

namespace tambrell {

class PopupPauseGame : public PopupBase {
public:
    /// Resume.
    engine::Ref<engine::Button> ConfirmButton;
    /// Leave the stage.
    engine::Ref<engine::Button> RejectButton;

    PopupPauseGame& SetDefault();
    PopupPauseGame& SetConfirmListener(std::function<void()> onConfirm);
    PopupPauseGame& SetRejectListener(std::function<void()> onReject);
    void Show() { ActivatePopup(); }
    void Close() { DeactivatePopup(); }

private:
    popup_parts::Listeners _listeners;
};

} // namespace tambrell
