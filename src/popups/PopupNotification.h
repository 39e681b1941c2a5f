#pragma once
// A reward notice: a title, the reward and its icon, one close button.

#include "core/Enum.h"
#include "popups/PopupBase.h"
#include "popups/PopupParts.h"

#include <functional>
#include <string>

namespace engine {
class Image;
}

namespace tambrell {

class PopupNotification : public PopupBase {
public:
    engine::Ref<TranslatedText> TitleText;
    engine::Ref<TranslatedText> RewardText;
    engine::Ref<engine::Image> Icon;
    engine::Ref<TranslatedText> CloseButtonText;

    PopupNotification& SetDefault();
    PopupNotification& SetTitleText(const std::string& key);
    PopupNotification& SetRewardText(std::string text);
    /// The picture the static tables hold for `icon`.
    PopupNotification& SetIcon(Enum::Icon icon);
    PopupNotification& SetCloseButtonText(const std::string& key);
    PopupNotification& SetButtonListener(std::function<void()> onClose);
    void Show() { ActivatePopup(); }
    void Close() { DeactivatePopup(); }

private:
    popup_parts::Listeners _listeners;
};

} // namespace tambrell
