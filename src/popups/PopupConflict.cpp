#include "popups/PopupConflict.h"

namespace tambrell {

using namespace popup_parts;

PopupConflict& PopupConflict::SetDefault() {
    SetCoinText("", "");
    _listeners.RemoveAll();
    return *this;
}

PopupConflict& PopupConflict::SetCoinText(std::string coinLocal, std::string coinServer) {
    ShowPlain(CoinTextLocal.Get(), std::move(coinLocal));
    ShowPlain(CoinTextServer.Get(), std::move(coinServer));
    return *this;
}

PopupConflict& PopupConflict::SetButtonListener(std::function<void()> localAction,
                                                std::function<void()> serverAction) {
    _listeners.Add(ButtonLocal.Get(), std::move(localAction));
    _listeners.Add(ButtonServer.Get(), std::move(serverAction));
    return *this;
}

} // namespace tambrell
