#include "popups/PopupInfo.h"

namespace tambrell {

using namespace popup_parts;

PopupInfo& PopupInfo::SetDefault() {
    ShowKey(TitleText.Get(), "");
    ShowKey(InfoText.Get(), "");
    SetButtonText("Popup/Ok");
    _listeners.RemoveAll();
    return *this;
}

PopupInfo& PopupInfo::SetKeyText(const std::string& key) {
    SetTitleText("PopupTitle/" + key);
    return SetInfoText("Popup/" + key);
}

PopupInfo& PopupInfo::SetTitleText(const std::string& key) {
    ShowKey(TitleText.Get(), key);
    return *this;
}

PopupInfo& PopupInfo::SetInfoText(const std::string& key) {
    ShowKey(InfoText.Get(), key);
    return *this;
}

PopupInfo& PopupInfo::SetCustomInfoText(std::string text) {
    ShowPlain(InfoText.Get(), std::move(text));
    return *this;
}

PopupInfo& PopupInfo::SetButtonText(const std::string& key) {
    ShowKey(CloseButtonText.Get(), key);
    ShowKey(CloseButtonText2.Get(), key);
    return *this;
}

PopupInfo& PopupInfo::SetButtonListener(std::function<void()> onClose) {
    _listeners.Add(CloseButton.Get(), std::move(onClose));
    return *this;
}

} // namespace tambrell
