#pragma once
// The bonus-prize popup. Only its frame is here (panel, title, close button,
// the open and close transitions); the bonus game fills it with its own
// content and behaviour later. Like the finished one it has no Escape
// handling: its per-frame update keeps only the busy flag's safety net.

#include "popups/PopupBase.h"

namespace tambrell {

class BonusPrizeSettings : public PopupBase {
public:
    void Show() { ActivatePopup(); }
    void Close() { DeactivatePopup(); }

protected:
    void OnUpdate() override { ClearStaleTransition(); }
};

} // namespace tambrell
