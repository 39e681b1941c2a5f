#pragma once
// The choice between the device's record and the server's: both dollar counts
// as given, one button for each.

#include "popups/PopupBase.h"
#include "popups/PopupParts.h"

#include <functional>
#include <string>

namespace tambrell {

class PopupConflict : public PopupBase {
public:
    engine::Ref<engine::Button> ButtonLocal;
    engine::Ref<engine::Button> ButtonServer;
    engine::Ref<TranslatedText> CoinTextLocal;
    engine::Ref<TranslatedText> CoinTextServer;

    PopupConflict& SetDefault();
    PopupConflict& SetCoinText(std::string coinLocal, std::string coinServer);
    PopupConflict& SetButtonListener(std::function<void()> localAction, std::function<void()> serverAction);
    void Show() { ActivatePopup(); }
    void Close() { DeactivatePopup(); }

private:
    popup_parts::Listeners _listeners;
};

} // namespace tambrell
