#include "gameplay/StageSettings.h"

#include "core/Const.h"
#include "core/Manager.h"
#include "data/DataSelf.h"
#include "data/DataStatic.h"
#include "data/PlayerPrefManager.h"
#include "engine/anim/Animator.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "gameplay/BallPower.h"
#include "gameplay/BouncyBalls.h"
#include "gameplay/FieldInventory.h"
#include "gameplay/Launchers.h"
#include "gameplay/Scoring.h"
#include "gameplay/TableHost.h"
#include "ui/PopupGate.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace tambrell {
namespace {

constexpr int NEVER_GIVE_UP_REVIVES = 25;
/// A ball at most this fast (units per second), off the launchers, is at rest.
constexpr float REST_SPEED = 0.4f;
constexpr double PHYSICS_STEP_AT_SCALE_1 = 0.02;
constexpr float TARGET_RAISE_PER_WRAP = 0.15f;
/// Where a ball found off the table may go back; the sphere is a little
/// smaller than a ball so that resting on the floor does not count as taken.
constexpr float FREE_SPOT_RADIUS = 0.95f;
constexpr float BALL_REST_Y = 1;

int TierValue(BouncyBallSkin tier) {
    switch (tier) {
    case BouncyBallSkin::Metal: return 1;
    case BouncyBallSkin::Bronze: return 2;
    case BouncyBallSkin::Silver: return 3;
    case BouncyBallSkin::Gold: return 4;
    case BouncyBallSkin::Diamond: return 5;
    }
    return 5;
}

/// The HUD's numbers: a whole value prints without a decimal part.
std::string Number(float value) {
    if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 1e15f)
        return fmt::format("{}", static_cast<long long>(value));
    return fmt::format("{}", value);
}


void SaveUser() {
    if (auto* manager = Manager::GetInstance(); manager && manager->PlayerPref)
        manager->PlayerPref->SaveTable<UserData>(true);
}

} // namespace

void StageSettings::OnStart() {
    FillOnlyBouncyBall();
    _scoreNow = 0;
    _turnNow = 1;
    if (BallPower) BallPower->SetDefaultLocation(false);
    else WarnMissing("BallPower");
}

void StageSettings::FillOnlyBouncyBall() {
    _onlyBouncyBall.clear();
    for (std::size_t i = 1; i < BallBodies.size(); ++i) {
        auto* settings = BallBodies[i] ? BallBodies[i]->Owner().GetComponent<BouncyBallsSettings>() : nullptr;
        if (settings) _onlyBouncyBall.emplace_back(settings);
        else WarnMissing("BouncyBallsSettings on bouncy ball " + std::to_string(i));
    }
}

void StageSettings::WarnMissing(const std::string& what) {
    if (!_warned.insert(what).second) return;
    engine::Log::Warning("stage rules on '{}': {} is missing; that part of the stage is skipped", Owner().Path(), what);
}

// --- setting a stage up ------------------------------------------------------

void StageSettings::SetStage(int stage, bool menu) {
    StopRoutine(BallLaunch);
    BallLaunch = {};
    StopRoutine(WaitBall);
    WaitBall = {};
    SetFastGame(false);

    const auto* statics = DataStatic::GetInstance();
    const StaticStage* table = statics ? statics->StaticStageTable() : nullptr;
    if (!table) {
        engine::Log::Error("stage {} cannot be set up: the stage table is not loaded", stage);
        return;
    }
    StageRow row;
    try {
        row = LookupStage(*table, stage);
    } catch (const std::exception& e) {
        engine::Log::Error("stage {} cannot be set up: {}", stage, e.what());
        return;
    }
    _isGotoMenu = menu;
    _stageNow = static_cast<float>(stage);
    for (int i = 0; i < row.Cycle; ++i) engine::Log::Info("NAIK");
    CheckAfter100lvl = row.Cycle;
    if (ScoreList) ScoreList->CheckAfter100lvl = row.Cycle;
    else WarnMissing("ScoreList");
    const StaticStageData& d = *row.Data;
    SetStageSettings(d.Turn, d.Maxscore, d.Metal, d.Bronze, d.Silver, d.Gold, d.Diamond, d.Spinner, d.Fire, d.Ice,
                     d.Maxlaunch);
}

void StageSettings::SetStageSettings(int maxturn, int maxscore, int metal, int bronze, int silver, int gold,
                                     int diamond, int spin, int fire, int ice, int maxlaunch) {
    for (int i = 0; i < CheckAfter100lvl; ++i)
        maxscore += static_cast<int>(std::trunc(static_cast<float>(maxscore) * TARGET_RAISE_PER_WRAP));
    Stage.MaxTurn = maxturn;
    Stage.MaxScore = maxscore;
    Stage.MaxLaunch = maxlaunch;
    int balls[5] = {metal, bronze, silver, gold, diamond};
    for (int i = 0; i < 5; ++i) Stage.BallSettings[i].count = balls[i];
    int launchers[3] = {spin, fire, ice};
    for (int i = 0; i < 3; ++i) Stage.LauncherSetting[i].count = launchers[i];
    RemakeStage();
}

void StageSettings::RemakeStage() {
    if (_onlyBouncyBall.empty() && BallBodies.size() > 1) FillOnlyBouncyBall();
    BouncyBallsSettings* mainBall = nullptr;
    if (!BallBodies.empty() && BallBodies[0]) mainBall = BallBodies[0]->Owner().GetComponent<BouncyBallsSettings>();
    if (mainBall) mainBall->SetBallToDefault();
    else WarnMissing("the main ball (entry 0 of BallBodies)");
    if (BallPower) BallPower->SetDefaultLocation(_isGotoMenu);
    else WarnMissing("BallPower");
    RandomBall();
    ResetDollar();
    _isOver = false;
    _scoreNow = 0;
    _turnNow = 1;
    RefreshHud();
    if (LauncherPosition)
        LauncherPosition->RandomPositionLauncher(LauncherObject, Stage.LauncherSetting[0].count,
                                                 Stage.LauncherSetting[1].count, Stage.LauncherSetting[2].count,
                                                 Stage.MaxLaunch);
    else WarnMissing("LauncherPosition");
    // A launcher dropped its held ball above without the ball ever leaving
    // its trigger, so no exit cleared the ball's flag; a stale flag would keep
    // the next turn from ever coming to rest.
    for (auto& body : BallBodies)
        if (body)
            if (auto* flag = body->Owner().GetComponent<BallCheckOnLauncher>()) flag->SetBallOutLauncher();
    if (PositionBallSystem) PositionBallSystem->SetBallPosition(_onlyBouncyBall);
    else WarnMissing("PositionBallSystem");
    // Where each bouncy ball stands now is its own spot for the stage, to go
    // back to should it leave the table.
    _layoutSpots.clear();
    for (auto& body : BallBodies)
        if (body) _layoutSpots[body.Get()] = body->Position();
    if (mainBall) mainBall->SetMainBallTrail();
}

void StageSettings::RandomBall() {
    int remaining[5];
    for (int i = 0; i < 5; ++i) remaining[i] = Stage.BallSettings[i].count;
    bool anyGiven = false;
    BouncyBallSkin last = BouncyBallSkin::Metal;
    for (auto& ball : _onlyBouncyBall) {
        if (!ball) continue;
        ball->SetBallToDefault();
        int tier = -1;
        for (int i = 0; i < 5; ++i)
            if (remaining[i] > 0) {
                tier = i;
                break;
            }
        if (tier >= 0) {
            --remaining[tier];
            last = static_cast<BouncyBallSkin>(tier);
            anyGiven = true;
        } else if (!anyGiven) {
            continue; // no count at all: the ball keeps the tier and look it had
        }
        ball->SetBallSkin(last);
    }
}

void StageSettings::RefreshHud() {
    if (MainGameUI.ScoreText) MainGameUI.ScoreText->text = Number(_scoreNow) + " / " + std::to_string(Stage.MaxScore);
    if (MainGameUI.TurnText) MainGameUI.TurnText->text = Number(_turnNow) + " / " + std::to_string(Stage.MaxTurn);
    if (MainGameUI.ProgressScoreBar)
        MainGameUI.ProgressScoreBar->FillAmount = std::clamp(_scoreNow / static_cast<float>(Stage.MaxScore), 0.0f, 1.0f);
    if (MainGameUI.StageText) MainGameUI.StageText->text = "STAGE " + Number(_stageNow);
}

// --- score and turns -----------------------------------------------------------

void StageSettings::AddScore(int score) {
    _scoreNow += static_cast<float>(score);
    if (MainGameUI.ProgressScoreBar)
        MainGameUI.ProgressScoreBar->FillAmount = std::clamp(_scoreNow / static_cast<float>(Stage.MaxScore), 0.0f, 1.0f);
    if (MainGameUI.ScoreText) MainGameUI.ScoreText->text = Number(_scoreNow) + " / " + std::to_string(Stage.MaxScore);
}

void StageSettings::AddTurn() {
    for (auto& launcher : LauncherObject)
        if (launcher) launcher->ResetLaunch();
    _turnNow += 1;
    std::string turn = Number(_turnNow) + " / " + std::to_string(Stage.MaxTurn);
    if (MainGameUI.TurnText) MainGameUI.TurnText->text = turn;
    if (TurnInfoText) TurnInfoText->text = "TURN " + turn;
    if (TurnBannerAnimator) TurnBannerAnimator->SetTrigger("show");
}

bool StageSettings::CheckStage() {
    if (_scoreNow >= static_cast<float>(Stage.MaxScore)) {
        engine::Log::Info("MENANG");
        return true;
    }
    if (_turnNow == static_cast<float>(Stage.MaxTurn)) {
        engine::Log::Info("KALAH");
        return true;
    }
    return false;
}

int StageSettings::GetDollar() const {
    int dollars = 0;
    for (auto& body : BallBodies) {
        if (!body) continue;
        auto* score = body->Owner().GetComponent<ScoreCollision>();
        auto* settings = body->Owner().GetComponent<BouncyBallsSettings>();
        if (!score) continue;
        int tier = settings ? TierValue(settings->RateBall) : 5;
        dollars += score->_totalCollision * (tier + 5 * CheckAfter100lvl);
    }
    return dollars;
}

void StageSettings::ResetDollar() {
    for (auto& body : BallBodies)
        if (body)
            if (auto* score = body->Owner().GetComponent<ScoreCollision>()) score->_totalCollision = 0;
}

void StageSettings::ReviveBall() {
    if (auto* user = DataSelf::GetInstance() ? DataSelf::GetInstance()->User() : nullptr) {
        user->UserTotalRevive += 1;
        SaveUser();
        if (user->UserTotalRevive >= NEVER_GIVE_UP_REVIVES)
            if (auto& games = GetEngine().GetPlatform().Games)
                games->ReportAchievement(Const::ACHIEVEMENT_NEVER_GIVE_UP, 100);
    } else {
        WarnMissing("the player record");
    }
    _isOver = false;
    Stage.MaxTurn += 2;
    AddTurn();
    RefreshHud();
    if (BallPower) BallPower->FinishSetPositionBall();
    else WarnMissing("BallPower");
}

// --- the turn cycle --------------------------------------------------------------

void StageSettings::MainBallisLaunched() {
    StopRoutine(BallLaunch);
    BallLaunch = StartRoutine(CheckBall());
}

void StageSettings::RestartCountdown() {
    StopRoutine(WaitBall);
    WaitBall = StartRoutine(StartCounting());
}

engine::Routine StageSettings::StartCounting() {
    co_await engine::WaitSeconds{3};
    SetFastGame(true);
    WaitBall = {};
}

engine::Routine StageSettings::CheckBall() {
    auto& time = GetEngine().GetTime();
    co_await engine::WaitSeconds{4};
    RestartCountdown();
    co_await engine::WaitSeconds{2};
    // Polled once per frame. (Plain frame waits rather than a condition wait:
    // g++ 12 destroys a co_await temporary holding a capturing lambda twice.)
    const double restWaitStart = time.GameTime();
    while (!CheckAllBallIsFinish()) {
        if (time.GameTime() - restWaitStart >= REST_SAFETY_SECONDS) {
            ForceRest();
            break;
        }
        co_await engine::NextFrame{};
    }
    StopRoutine(WaitBall);
    WaitBall = {};
    SetFastGame(false);
    if (FastFowardButton) FastFowardButton->SetActive(false);
    while (time.TimeScale() != 1) co_await engine::NextFrame{};
    if (CheckStage()) {
        co_await engine::WaitSeconds{1};
        bool won = _scoreNow >= static_cast<float>(Stage.MaxScore);
        bool lost = !won && _turnNow == static_cast<float>(Stage.MaxTurn);
        if (won || lost) {
            int dollars = GetDollar();
            if (auto* host = TableHost::Current()) host->GameOver(won, static_cast<int>(_scoreNow), dollars);
            else WarnMissing("the game screen (the end of the stage goes nowhere)");
            _isOver = true;
        }
    } else {
        co_await engine::WaitSeconds{0.5};
        AddTurn();
        if (BallPower) BallPower->FinishSetPositionBall();
        else WarnMissing("BallPower");
    }
    BallLaunch = {};
}

bool StageSettings::IsHeldByLauncher(const engine::SceneObject& ball) const {
    for (auto& launcher : LauncherObject) {
        if (!launcher || !launcher->Launcher) continue;
        const auto& l = *launcher->Launcher;
        if (l.onLaunch && l.BallNow.Get() == &ball) return true;
    }
    return false;
}

bool StageSettings::CheckAllBallIsFinish() {
    bool allFinished = true;
    bool anyOnLauncher = false;
    _ballFlags.resize(BallBodies.size());
    for (std::size_t i = 0; i < BallBodies.size(); ++i) {
        auto& body = BallBodies[i];
        if (!body) continue;
        // Looked up again when the entry names another ball (or its flag went).
        auto& [flagOf, kept] = _ballFlags[i];
        if (flagOf != body.Get() || !kept) {
            flagOf = body.Get();
            kept = engine::Ref<BallCheckOnLauncher>(body->Owner().GetComponent<BallCheckOnLauncher>());
        }
        // The flag alone can be stale (a ball dropped by a launcher without
        // leaving its trigger); a ball is held only while a launcher holds it.
        auto* flag = kept.Get();
        bool onLauncher = flag && flag->OnLauncher && IsHeldByLauncher(body->Owner());
        if (glm::length(body->Velocity()) <= REST_SPEED && !onLauncher && !body->IsSleeping()) {
            body->SetVelocity({0, 0, 0});
            body->SetAngularVelocity({0, 0, 0});
            body->Sleep();
        }
        if (!(body->IsSleeping() && !onLauncher)) allFinished = false;
        if (onLauncher) anyOnLauncher = true;
    }
    if (anyOnLauncher && !PopupBlocksInput()) {
        SetFastGame(false);
        RestartCountdown();
    }
    return allFinished;
}

void StageSettings::ForceRest() {
    ++StuckTurns;
    engine::Log::Warning("turn {} of stage {} did not come to rest within {} s of game time; every ball is stopped",
                         Number(_turnNow), Number(_stageNow), REST_SAFETY_SECONDS);
    for (auto& launcher : LauncherObject)
        if (launcher && launcher->Launcher && launcher->Launcher->onLaunch) launcher->Launcher->ReleaseHeldBall();
    for (auto& body : BallBodies) {
        if (!body) continue;
        if (auto* flag = body->Owner().GetComponent<BallCheckOnLauncher>()) flag->SetBallOutLauncher();
        body->Sleep();
    }
}

// --- the table's bounds ------------------------------------------------------------

void StageSettings::OnFixedStep() { KeepBallsOnTable(); }

void StageSettings::KeepBallsOnTable() {
    for (auto& body : BallBodies) {
        if (!body) continue;
        engine::Vec3 p = body->Position();
        bool inside = std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z) &&
                      std::fabs(p.x) <= TableHalfWidth && p.z >= TableNear && p.z <= TableFar &&
                      p.y >= TableFloorY && p.y <= TableCeilingY;
        if (inside) continue;
        engine::Vec3 back = FreeSpotFor(*body, p);
        body->SetVelocity({0, 0, 0});
        body->SetAngularVelocity({0, 0, 0});
        body->SetPosition(back);
        body->Sleep();
        ++BallsEscaped;
        engine::Log::Warning("ball '{}' left the table at ({}, {}, {}); put back at ({}, {}, {})", body->Owner().Name(),
                             p.x, p.y, p.z, back.x, back.y, back.z);
    }
}

engine::Vec3 StageSettings::FreeSpotFor(engine::Rigidbody& body, engine::Vec3 outside) {
    engine::QueryFilter filter;
    filter.Ignore = &body.Owner();

    // A ball keeps clear of the bounds by a little more than its radius.
    const float margin = 1.5f;
    auto clampInside = [&](engine::Vec3 q) {
        float x = std::isfinite(q.x) ? q.x : 0;
        float z = std::isfinite(q.z) ? q.z : 0;
        return engine::Vec3{std::clamp(x, -TableHalfWidth + margin, TableHalfWidth - margin), BALL_REST_Y,
                            std::clamp(z, TableNear + margin, TableFar - margin)};
    };
    // The nearest point inside, then the ball's own spot in the layout, then
    // the points of a coarse walk over the table: the first free one. They
    // are asked all at once, so the world is brought up to date once per
    // search, not once per point (a crowded table asks dozens).
    std::vector<engine::Vec3>& spots = _freeSpotCandidates;
    spots.clear();
    spots.push_back(clampInside(outside));
    if (auto it = _layoutSpots.find(&body); it != _layoutSpots.end()) spots.push_back(clampInside(it->second));
    for (float z = TableNear + margin; z <= TableFar - margin; z += 2.5f)
        for (float x = -TableHalfWidth + margin; x <= TableHalfWidth - margin; x += 2.5f)
            spots.push_back({x, BALL_REST_Y, z});
    std::size_t free = engine::PhysicsWorld::Of(GetEngine()).FirstClearSphere(spots, FREE_SPOT_RADIUS, filter);
    return free < spots.size() ? spots[free] : spots.front();
}

// --- time ------------------------------------------------------------------------------

void StageSettings::OnUpdate() {
    auto& time = GetEngine().GetTime();
    double scale = time.TimeScale();
    double maxChange = 2 * time.UnscaledDeltaTime();
    double target = _timeScaleNow;
    if (std::fabs(target - scale) <= maxChange) scale = target;
    else scale += target > scale ? maxChange : -maxChange;
    time.SetTimeScale(scale);
    // Physics keeps 50 steps per real second at any speed.
    time.SetFixedDeltaTime(scale * PHYSICS_STEP_AT_SCALE_1);
}

void StageSettings::SetFastGame(bool check) {
    if (FastFowardButton) FastFowardButton->SetActive(check);
    auto& time = GetEngine().GetTime();
    if (check) {
        _timeScaleNow = FAST_TIME_SCALE;
    } else {
        _timeScaleNow = 1;
        time.SetTimeScale(1);
        time.SetFixedDeltaTime(PHYSICS_STEP_AT_SCALE_1);
    }
}

void StageSettings::SetPauseGame(bool check) {
    if (_isOver) return;
    auto& time = GetEngine().GetTime();
    if (check) {
        LastTimeScaleUpdate = static_cast<float>(time.TimeScale());
        LastTimeScale = _timeScaleNow;
        _timeScaleNow = 0;
        time.SetTimeScale(0);
        time.SetFixedDeltaTime(0);
    } else {
        _timeScaleNow = LastTimeScale;
        time.SetTimeScale(LastTimeScaleUpdate);
        time.SetFixedDeltaTime(LastTimeScaleUpdate * PHYSICS_STEP_AT_SCALE_1);
    }
}

bool StageSettings::CheckTimeScale() const { return GetEngine().GetTime().TimeScale() == 1; }

// --- looks and tools ---------------------------------------------------------------------

void StageSettings::SetSkinStage() {
    auto* user = DataSelf::GetInstance() ? DataSelf::GetInstance()->User() : nullptr;
    BouncyBallsSettings* mainBall =
        !BallBodies.empty() && BallBodies[0] ? BallBodies[0]->Owner().GetComponent<BouncyBallsSettings>() : nullptr;
    if (mainBall && user) {
        auto it = user->ItemUsed.find(ItemType::Ball);
        if (it != user->ItemUsed.end()) mainBall->SetMainBallSkin(it->second);
        mainBall->SetMainBallTrail();
    }
    for (auto& launcher : LauncherObject)
        if (launcher) launcher->SetSkinDefault(true);
    if (auto* field = FieldInventory.Get(); field && user) {
        auto it = user->ItemUsed.find(ItemType::Field);
        if (it != user->ItemUsed.end()) field->SetActiveField(it->second);
    }
}

void StageSettings::SetLauncherMaxLaunch(int MaxLaunch) {
    Stage.MaxLaunch = MaxLaunch;
    for (auto& launcher : LauncherObject)
        if (launcher) launcher->SetMaxLaunch(MaxLaunch);
}

} // namespace tambrell
