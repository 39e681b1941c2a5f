#pragma once
// How the request channel tells the player that a request failed. The channel
// decides when the player has to know; a notifier shows it and runs the close
// action when the player has closed the message.
//
// The channel starts with LoggingRequestPopupNotifier: it logs the notice and
// "closes" at once, so the caller's callback still runs and nothing waits on a
// popup nobody can see. Once the popups are loaded the popup service replaces
// it (RequestManager::SetPopupNotifier) with one that opens the info popup
// with the notice's key text.

#include "core/Error.h"

#include <functional>
#include <string>

namespace tambrell {

struct RequestErrorNotice {
    Error::Scope Scope = Error::Scope::Unexpected;
    /// The error code, shown in the "RequestError" message as {err}.
    int Code = 0;
    /// The info popup's key text: "RequestError", "ServerLoginError" or "NoConnection".
    std::string KeyText;
    /// For "RequestError": the localization key of the message, whose "{err}"
    /// is replaced by Code; empty otherwise.
    std::string MessageKey;
};

class RequestPopupNotifier {
public:
    virtual ~RequestPopupNotifier() = default;
    /// Shows `notice`; `onClose` must run once, when the player closes it.
    virtual void Show(const RequestErrorNotice& notice, std::function<void()> onClose) = 0;
};

class LoggingRequestPopupNotifier final : public RequestPopupNotifier {
public:
    void Show(const RequestErrorNotice& notice, std::function<void()> onClose) override;
};

} // namespace tambrell
