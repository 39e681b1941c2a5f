#include "meta/Wallet.h"

#include "core/Manager.h"
#include "data/DataSelf.h"
#include "data/PlayerPrefManager.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"

#include <algorithm>
#include <limits>

namespace tambrell {

UserData* Wallet::Player() { return DataSelf::GetInstance() ? DataSelf::GetInstance()->User() : nullptr; }

long long Wallet::Credit(UserData& user, long long dollars) {
    long long before = user.UserTotalDollar;
    long long after = std::clamp<long long>(before + dollars, 0, std::numeric_limits<std::int32_t>::max());
    user.UserTotalDollar = static_cast<std::int32_t>(after);
    return after - before;
}

bool Wallet::Save() {
    auto* manager = Manager::GetInstance();
    if (!manager || !manager->PlayerPref || !Player()) {
        engine::Log::Warning("[META] no player record to store");
        return false;
    }
    return manager->PlayerPref->SaveTable<UserData>(true);
}

void Wallet::ReportAchievement(const std::string& id) {
    auto* engine = engine::Engine::Current();
    if (!engine) return;
    if (auto& games = engine->GetPlatform().Games) games->ReportAchievement(id, 100);
}

} // namespace tambrell
