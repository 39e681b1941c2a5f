#pragma once
// The sign-in's messages in the info popup and its consent question in the
// consent popup.

#include "engine/core/Lifetime.h"
#include "server/SignInPrompts.h"

namespace tambrell {

class PopupManager;

class PopupSignInPrompts final : public SignInPrompts {
public:
    explicit PopupSignInPrompts(engine::Ref<PopupManager> popups) : _popups(std::move(popups)) {}
    void ShowInfo(const std::string& keyText, std::function<void()> onClose) override;
    /// The player's answer is passed on as one to be stored. With no consent
    /// popup nothing is stored and no consent is assumed for this run.
    void AskConsent(std::function<void(bool answer, bool store)> onAnswer) override;

private:
    engine::Ref<PopupManager> _popups;
};

} // namespace tambrell
