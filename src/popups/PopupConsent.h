#pragma once
// The data-processing consent question. Its answer buttons call SetConsent
// with their answer and then Close; the caller stores and applies the answer.

#include "popups/PopupBase.h"
#include "popups/PopupParts.h"

#include <functional>

namespace tambrell {

class PopupConsent : public PopupBase {
public:
    engine::Ref<TranslatedText> QuestionText;

    /// The question with the game's title in place of "{name}".
    PopupConsent& SetDefault();
    /// Keeps `callback` (until the next Show) and opens the popup.
    void Show(std::function<void(bool)> callback);
    /// Hands the answer to the kept callback, if any; does not close.
    void SetConsent(bool isConsent);
    void Close() { DeactivatePopup(); }

private:
    std::function<void(bool)> _callback;
};

} // namespace tambrell
