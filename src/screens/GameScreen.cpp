#include "screens/GameScreen.h"

#include "core/Helper.h"
#include "core/Manager.h"
#include "engine/core/Log.h"
#include "server/LoginManager.h"

namespace tambrell {

void GameScreen::OnStart() {
    if (auto* manager = Manager::GetInstance(); manager && manager->FrontLoading()) manager->FrontLoading()->SetActive(true);
    IsAndroidTv = Helper::IsAndroidTv();
    engine::Log::Info("GameScreen started (television: {})", IsAndroidTv ? "yes" : "no");
    engine::Ref<GameScreen> self(this);
    Manager::GetInstance()->Login->DoLoginSequence([self] {
        if (!self) return;
        if (auto* manager = Manager::GetInstance(); manager && manager->FrontLoading())
            manager->FrontLoading()->SetActive(false);
        self->checkmenu = true;
        engine::Log::Info("sign-in finished; the menu comes with the game screen work");
        self->StartAsync();
    });
}

} // namespace tambrell
