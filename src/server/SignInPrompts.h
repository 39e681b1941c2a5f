#pragma once
// What the sign-in sequence shows the player: an information popup (by its
// text key) and the consent question. The popup service implements this and
// installs it when the popups are loaded; before that (and in tests without
// popups) the logging stand-in below is used, which closes at once and
// answers the consent question with "no" for this run only (nothing is
// stored, so the question is asked on a later run, and nothing is collected
// meanwhile).

#include "engine/core/Log.h"

#include <functional>
#include <string>

namespace tambrell {

class SignInPrompts {
public:
    virtual ~SignInPrompts() = default;
    /// Shows Info with `keyText`; `onClose` runs when the player closes it.
    virtual void ShowInfo(const std::string& keyText, std::function<void()> onClose) = 0;
    /// Asks the consent question; `onAnswer(answer, store)`: store says the
    /// answer was the player's (to be kept in the device record).
    virtual void AskConsent(std::function<void(bool answer, bool store)> onAnswer) = 0;
};

class LoggingSignInPrompts : public SignInPrompts {
public:
    void ShowInfo(const std::string& keyText, std::function<void()> onClose) override {
        engine::Log::Warning("[POPUP] Info \"{}\" (no popups loaded; closed at once)", keyText);
        if (onClose) onClose();
    }
    void AskConsent(std::function<void(bool, bool)> onAnswer) override {
        engine::Log::Warning("[POPUP] consent question not shown (no popups loaded): no consent "
                             "for this run, nothing stored");
        if (onAnswer) onAnswer(false, false);
    }
};

} // namespace tambrell
