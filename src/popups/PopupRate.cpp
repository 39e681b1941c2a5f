#include "popups/PopupRate.h"

#include "core/Const.h"
#include "core/Manager.h"
#include "data/DataSelf.h"
#include "data/DataStatic.h"
#include "data/PlayerPrefManager.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "popups/PopupInfo.h"
#include "popups/PopupManager.h"

namespace tambrell {

void PopupRate::ResetRate() {
    if (auto* statics = DataStatic::GetInstance()) statics->CheckRateCount = Const::CHECKING_RATE;
}

void PopupRate::ShowLinkGooglePlay() {
    if (auto* user = DataSelf::GetInstance() ? DataSelf::GetInstance()->User() : nullptr) {
        user->IsAlreadyRate = true;
        if (auto* prefs = Manager::GetInstance() ? Manager::GetInstance()->PlayerPref : nullptr)
            prefs->SaveTable<UserData>(true);
    }
    // A desktop has no store app: the game's web page when one is set (an
    // https address, checked when the configuration is read), otherwise a
    // thank-you. The record above is stored either way.
    auto& device = GetEngine().GetPlatform().Device;
    if (!Const::STORE_PAGE_URL.empty()) {
        if (device && device->OpenUrl(Const::STORE_PAGE_URL)) return;
        engine::Log::Warning("[POPUP] the game's page could not be opened: {}", Const::STORE_PAGE_URL);
    }
    if (auto* popups = Manager::GetInstance() ? Manager::GetInstance()->Popup : nullptr)
        if (auto* info = popups->Info()) info->SetKeyText("Rate/Thanks").Show();
}

} // namespace tambrell
