#include "screens/GameScreen.h"

#include "core/Helper.h"
#include "core/Manager.h"
#include "engine/core/Log.h"

namespace tambrell {

void GameScreen::OnStart() {
    if (auto* manager = Manager::GetInstance(); manager && manager->FrontLoading()) manager->FrontLoading()->SetActive(true);
    IsAndroidTv = Helper::IsAndroidTv();
    engine::Log::Info("GameScreen started (television: {})", IsAndroidTv ? "yes" : "no");
    StartAsync();
    // Sign-in is not built yet: nothing would hide the loading indicator.
    if (auto* manager = Manager::GetInstance(); manager && manager->FrontLoading()) manager->FrontLoading()->SetActive(false);
}

} // namespace tambrell
