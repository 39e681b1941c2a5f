#include "popups/PopupNotification.h"

#include "data/DataStatic.h"
#include "engine/ui/Image.h"
#include "engine/ui/ImageAsset.h"

namespace tambrell {

using namespace popup_parts;

PopupNotification& PopupNotification::SetDefault() {
    SetTitleText("Popup/YouGet");
    SetRewardText("");
    SetCloseButtonText("Popup/Ok");
    _listeners.RemoveAll();
    return *this;
}

PopupNotification& PopupNotification::SetTitleText(const std::string& key) {
    ShowKey(TitleText.Get(), key);
    return *this;
}

PopupNotification& PopupNotification::SetRewardText(std::string text) {
    ShowPlain(RewardText.Get(), std::move(text));
    return *this;
}

PopupNotification& PopupNotification::SetIcon(Enum::Icon icon) {
    auto* statics = DataStatic::GetInstance();
    if (!Icon || !statics) return *this;
    auto it = statics->IconSpriteData().find(icon);
    auto picture = it == statics->IconSpriteData().end() ? nullptr
                                                         : std::dynamic_pointer_cast<engine::ImageAsset>(it->second);
    // Without a picture the icon keeps its drawn coin look.
    if (picture && picture->Texture) Icon->Sprite = picture->Texture;
    return *this;
}

PopupNotification& PopupNotification::SetCloseButtonText(const std::string& key) {
    ShowKey(CloseButtonText.Get(), key);
    return *this;
}

PopupNotification& PopupNotification::SetButtonListener(std::function<void()> onClose) {
    _listeners.Add(CloseButton.Get(), std::move(onClose));
    return *this;
}

} // namespace tambrell
