#include "popups/PopupRate.h"

#include "core/Const.h"
#include "core/Manager.h"
#include "data/DataSelf.h"
#include "data/DataStatic.h"
#include "data/PlayerPrefManager.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"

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
    auto& device = GetEngine().GetPlatform().Device;
    std::string url = "market://details?id=" + Const::PACKAGE_ID;
    if (!device || !device->OpenUrl(url)) engine::Log::Warning("[POPUP] the store page could not be opened: {}", url);
}

} // namespace tambrell
