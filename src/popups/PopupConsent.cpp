#include "popups/PopupConsent.h"

#include "core/Const.h"

namespace tambrell {

PopupConsent& PopupConsent::SetDefault() {
    if (auto* text = QuestionText.Get()) {
        text->Values.clear();
        text->Values["{name}"] = std::string(Const::GAME_NAME);
        text->SetKey("Consent/AskConsent");
    }
    return *this;
}

void PopupConsent::Show(std::function<void(bool)> callback) {
    _callback = std::move(callback);
    ActivatePopup();
}

void PopupConsent::SetConsent(bool isConsent) {
    // A copy: the callback may show the popup again with a new one.
    if (auto callback = _callback) callback(isConsent);
}

} // namespace tambrell
