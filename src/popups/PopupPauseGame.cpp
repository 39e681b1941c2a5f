#include "popups/PopupPauseGame.h"

namespace tambrell {

PopupPauseGame& PopupPauseGame::SetDefault() {
    _listeners.RemoveAll();
    return *this;
}

PopupPauseGame& PopupPauseGame::SetConfirmListener(std::function<void()> onConfirm) {
    _listeners.Add(ConfirmButton.Get(), std::move(onConfirm));
    return *this;
}

PopupPauseGame& PopupPauseGame::SetRejectListener(std::function<void()> onReject) {
    _listeners.Add(RejectButton.Get(), std::move(onReject));
    return *this;
}

} // namespace tambrell
