#pragma once
// The invitation to rate the game, opened after a settled game when the rate
// rule says so. "Later" postpones it; "Rate" marks the player as having rated
// and opens the game's store page.

#include "popups/PopupBase.h"

namespace tambrell {

class PopupRate : public PopupBase {
public:
    void Show() { ActivatePopup(); }
    void Close() { DeactivatePopup(); }
    /// The invitation comes back after CHECKING_RATE more settled games.
    void ResetRate();
    /// Stores IsAlreadyRate (even when the store page cannot be opened), then
    /// asks the system to open the store page.
    void ShowLinkGooglePlay();
};

} // namespace tambrell
