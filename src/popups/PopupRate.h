#pragma once
// The invitation to rate the game, opened after a settled game when the rate
// rule says so. "Later" postpones it; "Rate" marks the player as having rated
// and opens the game's web page (STORE_PAGE_URL), or thanks the player when
// none is set: a desktop has no store app to open.

#include "popups/PopupBase.h"

namespace tambrell {

class PopupRate : public PopupBase {
public:
    void Show() { ActivatePopup(); }
    void Close() { DeactivatePopup(); }
    /// The invitation comes back after CHECKING_RATE more settled games.
    void ResetRate();
    /// Stores IsAlreadyRate (even when the page cannot be opened), then asks
    /// the system to open the game's page, or shows a thank-you notice.
    void ShowLinkGooglePlay();
};

} // namespace tambrell
