#pragma once
// The request channel's error notices, shown in the info popup.

#include "engine/core/Lifetime.h"
#include "server/RequestPopupNotifier.h"

namespace tambrell {

class PopupManager;

class PopupRequestNotifier final : public RequestPopupNotifier {
public:
    explicit PopupRequestNotifier(engine::Ref<PopupManager> popups) : _popups(std::move(popups)) {}
    /// Info with the notice's key text; a message key (the "RequestError"
    /// message) replaces the message, with "{err}" as the code. With no info
    /// popup (the service is gone) the notice is logged and closed at once.
    void Show(const RequestErrorNotice& notice, std::function<void()> onClose) override;

private:
    engine::Ref<PopupManager> _popups;
};

} // namespace tambrell
