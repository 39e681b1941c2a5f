#pragma once
// A message with one close button.

#include "popups/PopupBase.h"
#include "popups/PopupParts.h"

#include <functional>
#include <string>

namespace tambrell {

class PopupInfo : public PopupBase {
public:
    engine::Ref<TranslatedText> TitleText;
    engine::Ref<TranslatedText> InfoText;
    /// The close button's two labels, always given the same text.
    engine::Ref<TranslatedText> CloseButtonText;
    engine::Ref<TranslatedText> CloseButtonText2;

    /// Empty title and message, "Popup/Ok" on the button, no listener of an earlier use.
    PopupInfo& SetDefault();
    /// Title "PopupTitle/" + key, message "Popup/" + key.
    PopupInfo& SetKeyText(const std::string& key);
    PopupInfo& SetTitleText(const std::string& key);
    PopupInfo& SetInfoText(const std::string& key);
    PopupInfo& SetCustomInfoText(std::string text);
    PopupInfo& SetButtonText(const std::string& key);
    PopupInfo& SetButtonListener(std::function<void()> onClose);
    void Show() { ActivatePopup(); }
    void Close() { DeactivatePopup(); }

private:
    popup_parts::Listeners _listeners;
};

} // namespace tambrell
