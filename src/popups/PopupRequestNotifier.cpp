#include "popups/PopupRequestNotifier.h"

#include "engine/core/Log.h"
#include "popups/PopupInfo.h"
#include "popups/PopupManager.h"

namespace tambrell {

void PopupRequestNotifier::Show(const RequestErrorNotice& notice, std::function<void()> onClose) {
    auto* info = _popups ? _popups->Info() : nullptr;
    if (!info) {
        engine::Log::Warning("[POPUP] no info popup for the notice \"{}\" (code {}); closed at once", notice.KeyText,
                             notice.Code);
        if (onClose) onClose();
        return;
    }
    info->SetKeyText(notice.KeyText);
    if (!notice.MessageKey.empty()) {
        info->SetInfoText(notice.MessageKey);
        if (info->InfoText) info->InfoText->SetValue("{err}", std::to_string(notice.Code));
    }
    info->SetButtonListener(std::move(onClose)).Show();
}

} // namespace tambrell
