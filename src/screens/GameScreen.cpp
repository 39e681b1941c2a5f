#include "screens/GameScreen.h"

#include "core/Helper.h"
#include "core/Manager.h"
#include "data/DataSelf.h"
#include "data/PlayerPrefManager.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "gameplay/BouncyBalls.h"
#include "gameplay/CameraFeedback.h"
#include "gameplay/Scoring.h"
#include "gameplay/StageSettings.h"
#include "server/LoginManager.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tambrell {
namespace {

/// Real seconds between the end of a stage and the next stage, while there is
/// no game-over popup to wait for.
constexpr double NEXT_STAGE_DELAY = 2;
constexpr double TRAIL_LINGER_SECONDS = 1;

UserData* Player() { return DataSelf::GetInstance() ? DataSelf::GetInstance()->User() : nullptr; }

} // namespace

void GameScreen::WarnMissing(const std::string& what) {
    if (!_warned.insert(what).second) return;
    engine::Log::Warning("GameScreen: no {} in the scene", what);
}

GameScreen* GameScreen::Current() { return dynamic_cast<GameScreen*>(ScreenBase::GetInstance()); }

void GameScreen::OnStart() {
    if (auto* manager = Manager::GetInstance(); manager && manager->FrontLoading()) manager->FrontLoading()->SetActive(true);
    IsAndroidTv = Helper::IsAndroidTv();
    engine::Log::Info("GameScreen started (television: {})", IsAndroidTv ? "yes" : "no");
    engine::Ref<GameScreen> self(this);
    Manager::GetInstance()->Login->DoLoginSequence([self] {
        if (!self) return;
        if (auto* manager = Manager::GetInstance(); manager && manager->FrontLoading())
            manager->FrontLoading()->SetActive(false);
        self->OnLoginFinished();
        self->StartAsync();
    });
}

void GameScreen::OnLoginFinished() {
    // Until the menu exists the table goes straight into play.
    if (ScoreList) ScoreList->init();
    else engine::Log::Warning("GameScreen: no score table in the scene; contacts score nothing");
    auto* user = Player();
    if (StageSettings && user) StageSettings->SetStage(user->CurrentStage, false);
    else if (!StageSettings) engine::Log::Warning("GameScreen: no stage rules in the scene; no stage is played");
    checkmenu = false;
}

void GameScreen::GameOver(bool IsWin, int score, int dollar) {
    auto* user = Player();
    int stage = StageSettings ? static_cast<int>(StageSettings->_stageNow) : (user ? user->CurrentStage : 0);
    if (IsWin) {
        ++_stagesWon;
        if (user) {
            // Saturates rather than wrapping into a negative balance.
            long long total = static_cast<long long>(user->UserTotalDollar) + dollar;
            user->UserTotalDollar = static_cast<std::int32_t>(
                std::clamp<long long>(total, 0, std::numeric_limits<std::int32_t>::max()));
            user->CurrentStage = stage + 1;
        }
    } else {
        ++_stagesLost;
    }
    if (user) {
        if (auto* manager = Manager::GetInstance(); manager && manager->PlayerPref)
            manager->PlayerPref->SaveTable<UserData>(true);
    } else {
        engine::Log::Warning("GameScreen: no player record; the result of stage {} is not kept", stage);
    }
    engine::Log::Info("stage {} {}, score {}, dollars {}", stage, IsWin ? "won" : "lost", score, dollar);
    StopRoutine(_nextStage);
    _nextStage = StartRoutine(NextStageLater(IsWin));
}

engine::Routine GameScreen::NextStageLater(bool won) {
    (void)won; // a win already advanced the record's stage; a loss retries it
    co_await engine::WaitRealSeconds{NEXT_STAGE_DELAY};
    _nextStage = {};
    auto* user = Player();
    if (StageSettings && user) StageSettings->SetStage(user->CurrentStage, false);
}

void GameScreen::AddScoreFromLauncher(BouncyBallSkin Ballskin, LauncherSkin Launcherskin) {
    if (!ScoreObjectPooler) {
        WarnMissing("score pool; launcher points are not counted");
        return;
    }
    ScoreDetection* label = ScoreObjectPooler->GetObject();
    int points = label->LauncherScore(Ballskin, Launcherskin);
    ScoreObjectPooler->ReturnObject(label);
    if (StageSettings) StageSettings->AddScore(points);
}

void GameScreen::ReturnObjectTrail(TrailSetting* trail) {
    if (!trail) return;
    if (!TrailBasePooler) {
        WarnMissing("trail pool; trails are not taken back");
        return;
    }
    StartRoutine(ReturnTrailLater(engine::Ref<TrailSetting>(trail)));
}

engine::Routine GameScreen::ReturnTrailLater(engine::Ref<TrailSetting> trail) {
    // The trail stays where it is in the world, under the pool, while its
    // last particles fade.
    if (trail && TrailBasePooler) trail->Owner().SetParent(&TrailBasePooler->Owner(), true);
    co_await engine::WaitSeconds{TRAIL_LINGER_SECONDS};
    if (trail && TrailBasePooler) TrailBasePooler->ReturnObject(trail.Get());
}

void GameScreen::ReturnObjectScore(ScoreDetection* ScoreObject) {
    if (!ScoreObject) return;
    if (ScoreObjectPooler) ScoreObjectPooler->ReturnObject(ScoreObject);
}

void GameScreen::SetHitEfffect() {
    if (HitEffect) HitEffect->AddHitScore();
}

} // namespace tambrell
