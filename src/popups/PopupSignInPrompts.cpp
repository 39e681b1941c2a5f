#include "popups/PopupSignInPrompts.h"

#include "engine/core/Log.h"
#include "popups/PopupConsent.h"
#include "popups/PopupInfo.h"
#include "popups/PopupManager.h"

namespace tambrell {

void PopupSignInPrompts::ShowInfo(const std::string& keyText, std::function<void()> onClose) {
    auto* info = _popups ? _popups->Info() : nullptr;
    if (!info) {
        engine::Log::Warning("[POPUP] no info popup for \"{}\"; closed at once", keyText);
        if (onClose) onClose();
        return;
    }
    info->SetKeyText(keyText).SetButtonListener(std::move(onClose)).Show();
}

void PopupSignInPrompts::AskConsent(std::function<void(bool, bool)> onAnswer) {
    auto* consent = _popups ? _popups->Consent() : nullptr;
    if (!consent) {
        engine::Log::Warning("[POPUP] no consent popup: no consent for this run, nothing stored");
        if (onAnswer) onAnswer(false, false);
        return;
    }
    // The popup keeps its callback until the next question; answer only once.
    auto answered = std::make_shared<bool>(false);
    consent->Show([onAnswer = std::move(onAnswer), answered](bool answer) {
        if (*answered || !onAnswer) return;
        *answered = true;
        onAnswer(answer, true);
    });
}

} // namespace tambrell
