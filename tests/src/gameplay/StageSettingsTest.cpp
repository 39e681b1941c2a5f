// The stage rules on a small table: setting a stage up from its row (wraps
// past 100), the tiers handed out, the HUD, rest detection, the turn cycle to
// a win and to a loss, revive, pause and fast-forward, dollars, and the
// safety nets (stale launcher flags, balls off the table, a turn that never
// comes to rest).
#include "TableFixture.h"

#include "core/Manager.h"
#include "data/DataSelf.h"
#include "data/DataStatic.h"
#include "data/PlayerPrefManager.h"
#include "engine/core/Log.h"
#include "engine/physics/Rigidbody.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "gameplay/BallPower.h"
#include "gameplay/BouncyBalls.h"
#include "gameplay/Launchers.h"
#include "gameplay/Scoring.h"
#include "gameplay/StageSettings.h"
#include "screens/GameScreen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace tambrell;
using tambrell::test::TableFixture;
using tambrell::test::TableOptions;
using Skin = BouncyBallSkin;

namespace {

TableOptions NoScreen(int balls = 7, int launchers = 3) {
    TableOptions o;
    o.WithScreen = false;
    o.BouncyBalls = balls;
    o.Launchers = launchers;
    return o;
}

const StaticStageData& Row(int oneBased) {
    return DataStatic::GetInstance()->StaticStageTable()->dataArray.at(static_cast<std::size_t>(oneBased - 1));
}

int Raised(int target, int wraps) {
    for (int i = 0; i < wraps; ++i) target += static_cast<int>(static_cast<float>(target) * 0.15f);
    return target;
}

double Now(TableFixture& t) { return t.Engine().GetTime().GameTime(); }
double Scale(TableFixture& t) { return t.Engine().GetTime().TimeScale(); }

/// Aims straight ahead and fires a Clumsy shot (speed 12).
void Shoot(TableFixture& t, float power = 5) {
    t.Power->FinishSetPositionBall();
    t.Power->FinishSetDirectionBall();
    t.Power->SetLaunchPowerForTest(power);
    t.Power->ShootMainBall();
}

/// Keeps one ball moving whatever happens to it.
class KeepMoving : public engine::Component {
protected:
    void OnFixedStep() override {
        if (auto* body = Owner().GetComponent<engine::Rigidbody>()) {
            body->WakeUp();
            body->SetVelocity({3, 0, 0});
        }
    }
};

} // namespace

TEST(StageSetUp, WrapsPastEveryHundredAndRaisesTheTarget) {
    TableFixture t(NoScreen());
    struct Case {
        int stage, row, wraps;
    } cases[] = {{100, 100, 0}, {101, 1, 1}, {200, 100, 1}, {201, 1, 2}, {1, 1, 0}};
    for (auto& c : cases) {
        engine::LogCapture log;
        t.Stage->SetStage(c.stage, false);
        const auto& row = Row(c.row);
        EXPECT_EQ(t.Stage->CheckAfter100lvl, c.wraps) << c.stage;
        EXPECT_EQ(t.Scores->CheckAfter100lvl, c.wraps) << c.stage;
        EXPECT_EQ(t.Stage->Stage.MaxTurn, row.Turn) << c.stage;
        EXPECT_EQ(t.Stage->Stage.MaxLaunch, row.Maxlaunch) << c.stage;
        EXPECT_EQ(t.Stage->Stage.MaxScore, Raised(row.Maxscore, c.wraps)) << c.stage;
        EXPECT_EQ(t.Stage->Stage.BallSettings[0].count, row.Metal) << c.stage;
        EXPECT_EQ(t.Stage->Stage.LauncherSetting[2].count, row.Ice) << c.stage;
        EXPECT_EQ(t.Stage->MainGameUI.StageText->text, "STAGE " + std::to_string(c.stage));
        EXPECT_EQ(t.Stage->TurnNow(), 1);
        EXPECT_EQ(t.Stage->ScoreNow(), 0);
        EXPECT_EQ(log.Count(engine::LogLevel::Info, "NAIK"), c.wraps) << c.stage;
    }
    // The compounding with truncation, on a round target.
    for (auto [wraps, expected] : {std::pair{0, 1000}, {1, 1150}, {2, 1322}}) {
        t.Stage->CheckAfter100lvl = wraps;
        t.Stage->SetStageSettings(3, 1000, 1, 0, 0, 0, 0, 0, 0, 0, 1);
        EXPECT_EQ(t.Stage->Stage.MaxScore, expected) << wraps;
    }
}

TEST(StageSetUp, AStageNumberBelowOneIsRefusedByName) {
    TableFixture t(NoScreen());
    t.Stage->SetStage(5, false);
    engine::LogCapture log;
    t.Stage->SetStage(0, false);
    EXPECT_TRUE(log.Contains("stage 0 cannot be set up")) << "the error names the stage";
    EXPECT_EQ(t.Stage->StageNow(), 5) << "the stage in play is kept";
}

TEST(StageSetUp, TiersGoInListOrderAndSurplusBallsRepeatTheLast) {
    TableFixture t(NoScreen(7));
    auto tiers = [&] {
        std::vector<Skin> out;
        for (auto& b : t.Stage->OnlyBouncyBall()) out.push_back(b->RateBall);
        return out;
    };
    t.Stage->Stage.BallSettings = {};
    t.Stage->Stage.BallSettings[0].count = 3;
    t.Stage->Stage.BallSettings[3].count = 2;
    t.Stage->RandomBall();
    EXPECT_EQ(tiers(), (std::vector<Skin>{Skin::Metal, Skin::Metal, Skin::Metal, Skin::Gold, Skin::Gold, Skin::Gold,
                                          Skin::Gold}));

    // All counts zero: every ball keeps the tier it had.
    std::vector<Skin> before;
    int i = 0;
    for (auto& b : t.Stage->OnlyBouncyBall()) {
        b->SetBallSkin(static_cast<Skin>(i++ % 5));
        before.push_back(b->RateBall);
    }
    t.Stage->Stage.BallSettings = {};
    t.Stage->RandomBall();
    EXPECT_EQ(tiers(), before);
}

TEST(StageHud, ScoreTurnAndBarFollowThePlay) {
    TableFixture t(NoScreen());
    t.Stage->SetStage(7, false);
    t.Stage->SetStageSettings(3, 1000, 1, 0, 0, 0, 0, 1, 0, 0, 2);
    auto& ui = t.Stage->MainGameUI;
    EXPECT_EQ(ui.ScoreText->text, "0 / 1000");
    EXPECT_EQ(ui.TurnText->text, "1 / 3");
    EXPECT_EQ(ui.StageText->text, "STAGE 7");
    t.Stage->AddScore(250);
    EXPECT_EQ(ui.ScoreText->text, "250 / 1000");
    EXPECT_FLOAT_EQ(ui.ProgressScoreBar->FillAmount, 0.25f);
    t.Stage->AddScore(1000);
    EXPECT_EQ(ui.ScoreText->text, "1250 / 1000") << "no clamp on the score";
    EXPECT_FLOAT_EQ(ui.ProgressScoreBar->FillAmount, 1.0f) << "the bar stops at full";

    auto& spinner = *t.Launchers[0];
    spinner.LaunchNow = spinner.MaxLaunch;
    t.Stage->AddTurn();
    EXPECT_EQ(ui.TurnText->text, "2 / 3");
    EXPECT_EQ(t.Stage->TurnInfoText->text, "TURN 2 / 3");
    EXPECT_EQ(spinner.LaunchNow, 0) << "launches come back every turn";
}

TEST(StageDollars, HitsTimesTierValueRaisedPerWrap) {
    TableFixture t(NoScreen(3));
    auto& gold = t.Bouncy[0];
    gold.Settings->SetBallSkin(Skin::Gold);
    t.Stage->ResetDollar();
    gold.Score->SetTotalCollisionForTest(12);
    t.Stage->CheckAfter100lvl = 1;
    EXPECT_EQ(t.Stage->GetDollar(), 108);
    t.Bouncy[1].Settings->SetBallSkin(Skin::Metal);
    t.Bouncy[1].Score->SetTotalCollisionForTest(3);
    t.Stage->CheckAfter100lvl = 0;
    EXPECT_EQ(t.Stage->GetDollar(), 12 * 4 + 3 * 1);
    t.Stage->ResetDollar();
    EXPECT_EQ(t.Stage->GetDollar(), 0);
}

TEST(StageRest, BallsAtRestOffTheLaunchersEndTheWait) {
    TableFixture t(NoScreen(3, 1));
    t.Stage->SetStageSettings(3, 1000, 3, 0, 0, 0, 0, 1, 0, 0, 1);
    t.RunFrames(2);
    auto& launcher = *t.Launchers[0]->Launcher;
    auto& ball = t.Bouncy[0];
    struct Case {
        const char* what;
        float speed;
        bool flag, held;
        bool finished;
    } cases[] = {
        {"everything asleep", 0, false, false, true},
        {"a slow ball is stopped and put to sleep", 0.3f, false, false, true},
        {"a moving ball keeps the turn open", 5, false, false, false},
        {"a stale flag on a ball no launcher holds", 0, true, false, true},
        {"a ball held by a launcher keeps the turn open", 0, true, true, false},
    };
    for (auto& c : cases) {
        ball.Body->WakeUp();
        ball.Body->SetVelocity({c.speed, 0, 0});
        ball.OnLauncher->OnLauncher = c.flag;
        launcher.onLaunch = c.held;
        launcher.BallNow = c.held ? engine::Ref<engine::SceneObject>(ball.Object) : engine::Ref<engine::SceneObject>();
        t.Stage->SetFastGame(true);
        t.Engine().GetTime().SetTimeScale(4);
        EXPECT_EQ(t.Stage->CheckAllBallIsFinish(), c.finished) << c.what;
        if (c.held) {
            EXPECT_EQ(Scale(t), 1) << "a held ball brings normal speed back at once";
            EXPECT_EQ(t.Stage->TimeScaleNow(), 1);
        }
        if (c.finished) EXPECT_TRUE(ball.Body->IsSleeping()) << c.what;
        launcher.onLaunch = false;
        launcher.BallNow = {};
        ball.OnLauncher->OnLauncher = false;
        ball.Body->Sleep();
    }
}

TEST(StageRest, ASetUpClearsTheFlagOfABallALauncherWasHolding) {
    TableFixture t(NoScreen(3, 1));
    t.Stage->SetStageSettings(3, 1000, 3, 0, 0, 0, 0, 1, 0, 0, 1);
    t.RunFrames(2);
    auto& launcher = *t.Launchers[0]->Launcher;
    auto& ball = t.Bouncy[1];
    ball.OnLauncher->SetBallInLauncher();
    launcher.onLaunch = true;
    launcher.BallNow = engine::Ref<engine::SceneObject>(ball.Object);
    auto& stale = t.Bouncy[2]; // a flag left over with no launcher holding the ball
    stale.OnLauncher->SetBallInLauncher();
    t.Stage->SetStage(1, false);
    EXPECT_FALSE(launcher.onLaunch);
    EXPECT_FALSE(ball.OnLauncher->OnLauncher) << "no trigger exit came; the set-up clears the flag";
    EXPECT_FALSE(stale.OnLauncher->OnLauncher);
    t.RunFrames(2);
    EXPECT_TRUE(t.Stage->CheckAllBallIsFinish());
}

TEST(StageTime, PauseDuringFastForwardRestoresTargetAndScale) {
    TableFixture t(NoScreen(1, 0));
    t.Stage->SetFastGame(true);
    EXPECT_TRUE(t.Stage->FastFowardButton->ActiveSelf());
    t.RunFrames(30); // half a real second: the scale ramps at 2 per real second
    double reached = Scale(t);
    EXPECT_GT(reached, 1.5);
    EXPECT_LT(reached, 6);
    EXPECT_NEAR(t.Engine().GetTime().FixedDeltaTime(), reached * 0.02, 1e-9);

    t.Stage->SetPauseGame(true);
    EXPECT_EQ(Scale(t), 0);
    double frozen = Now(t);
    t.RunFrames(20);
    EXPECT_EQ(Now(t), frozen) << "game time stands still";
    EXPECT_EQ(Scale(t), 0);

    t.Stage->SetPauseGame(false);
    EXPECT_FLOAT_EQ(static_cast<float>(Scale(t)), static_cast<float>(reached));
    EXPECT_EQ(t.Stage->TimeScaleNow(), 6);
    t.RunFrames(200);
    EXPECT_EQ(Scale(t), 6);

    t.Stage->SetFastGame(false);
    EXPECT_EQ(Scale(t), 1);
    EXPECT_FALSE(t.Stage->FastFowardButton->ActiveSelf());
    EXPECT_TRUE(t.Stage->CheckTimeScale());

    t.Stage->SetOverForTest(true);
    t.Stage->SetPauseGame(true);
    EXPECT_EQ(Scale(t), 1) << "no pause once the stage is over";
}

TEST(StageTurnCycle, FastForwardComesNoEarlierThanSevenSecondsAfterTheStrike) {
    TableFixture t(NoScreen(7, 0));
    t.Stage->SetStageSettings(3, 100000, 7, 0, 0, 0, 0, 0, 0, 0, 1);
    t.RunFrames(2);
    Shoot(t, 50); // Perfect: speed 50, the table stays busy for a while
    ASSERT_TRUE(t.RunUntil([&] { return t.Stage->IsTurnRunning(); }, 5));
    double strike = Now(t);
    ASSERT_TRUE(t.RunUntil([&] { return Scale(t) > 1; }, 30));
    EXPECT_GE(Now(t) - strike, 7.0 - 1e-6);
    EXPECT_LT(Now(t) - strike, 7.2);
}

TEST(StageTurnCycle, ThreeShotsBelowTheTargetLoseAndARevivePlaysTwoMore) {
    // No screen: its stand-in for the game-over popup would start the next
    // stage on its own; here the revive comes instead.
    TableFixture t(NoScreen(3, 0));
    t.Stage->SetStageSettings(3, 1000000, 3, 0, 0, 0, 0, 0, 0, 0, 1);
    t.RunFrames(2);
    auto playShot = [&](int shot) {
        EXPECT_EQ(t.Stage->TurnNow(), shot);
        EXPECT_FALSE(t.Stage->IsOver()) << "shot " << shot;
        Shoot(t);
        ASSERT_TRUE(t.RunUntil([&] { return t.Stage->IsTurnRunning(); }, 5));
        ASSERT_TRUE(t.RunUntil([&] { return !t.Stage->IsTurnRunning(); }, 120)) << "shot " << shot;
        EXPECT_EQ(Scale(t), 1);
    };
    engine::LogCapture log;
    for (int shot = 1; shot <= 3; ++shot) playShot(shot);
    EXPECT_TRUE(t.Stage->IsOver());
    EXPECT_EQ(t.Stage->TurnNow(), 3);
    EXPECT_EQ(log.Count(engine::LogLevel::Info, "KALAH"), 1);

    t.Stage->ReviveBall();
    EXPECT_FALSE(t.Stage->IsOver());
    EXPECT_EQ(t.Stage->Stage.MaxTurn, 5);
    EXPECT_EQ(t.Stage->TurnNow(), 4);
    EXPECT_EQ(t.Stage->TurnInfoText->text, "TURN 4 / 5");
    EXPECT_TRUE(t.Power->IsPositionSet()) << "the player aims again at once";
    playShot(4);
    EXPECT_FALSE(t.Stage->IsOver());
    playShot(5);
    EXPECT_TRUE(t.Stage->IsOver());
    EXPECT_EQ(log.Count(engine::LogLevel::Info, "KALAH"), 2);
}

TEST(StageTurnCycle, AScoreReachedDuringTheShotWinsAtItsEndWithTheWholeScore) {
    TableFixture t;
    t.Stage->SetStageSettings(3, 1000, 3, 0, 0, 0, 0, 0, 0, 0, 1);
    int before = t.User().UserTotalDollar;
    Shoot(t);
    ASSERT_TRUE(t.RunUntil([&] { return t.Stage->IsTurnRunning(); }, 5));
    t.Stage->AddScore(5000);
    t.RunSeconds(1);
    EXPECT_FALSE(t.Stage->IsOver()) << "never decided in the middle of a shot";
    engine::LogCapture log;
    ASSERT_TRUE(t.RunUntil([&] { return !t.Stage->IsTurnRunning(); }, 120));
    EXPECT_TRUE(t.Stage->IsOver());
    EXPECT_EQ(t.Screen->StagesWon(), 1);
    EXPECT_TRUE(log.Contains("MENANG"));
    int score = static_cast<int>(t.Stage->ScoreNow());
    EXPECT_GE(score, 5000);
    EXPECT_TRUE(log.Contains("stage 1 won, score " + std::to_string(score) + ", dollars"));
    EXPECT_GE(t.User().UserTotalDollar, before);
}

TEST(StageRevive, TheTwentyFifthReviveReportsTheAchievement) {
    TableFixture t(NoScreen(1, 0));
    t.Stage->SetStageSettings(3, 1000, 1, 0, 0, 0, 0, 0, 0, 0, 1);
    t.User().UserTotalRevive = 23;
    t.Stage->ReviveBall();
    EXPECT_EQ(t.User().UserTotalRevive, 24);
    EXPECT_TRUE(t.Games().Reports.empty()) << "the 24th revive does not report";
    t.Stage->ReviveBall();
    ASSERT_EQ(t.Games().Reports.size(), 1u);
    EXPECT_EQ(t.Games().Reports[0], (std::pair<std::string, double>{"achievement_never_give_up", 100}));
    auto stored = Manager::GetInstance()->PlayerPref->LoadTable<UserData>();
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->UserTotalRevive, 25) << "each revive is stored at once";
    EXPECT_EQ(t.Stage->Stage.MaxTurn, 7);
}

TEST(StageSafety, ABallOffTheTableIsPutBackOnAFreeSpot) {
    TableFixture t(NoScreen(3, 0));
    t.Stage->SetStageSettings(3, 1000, 3, 0, 0, 0, 0, 0, 0, 0, 1);
    t.RunFrames(2);
    auto& ball = t.Bouncy[2];
    engine::LogCapture log;
    ball.Body->SetPosition({4, -50, 10});
    t.RunFrames(3);
    engine::Vec3 p = ball.Body->Position();
    EXPECT_EQ(t.Stage->BallsEscaped, 1);
    EXPECT_NEAR(p.y, 1, 1e-4);
    EXPECT_NEAR(p.x, 4, 1e-4) << "the nearest point inside was free";
    EXPECT_NEAR(p.z, 10, 1e-4);
    EXPECT_NEAR(glm::length(ball.Body->Velocity()), 0, 1e-4);
    EXPECT_EQ(log.Count(engine::LogLevel::Warning, ""), 1);
    EXPECT_TRUE(log.Contains("ball 'Ball2' left the table"));
}

TEST(StageSafety, TheFastestBallIntoAWallAtSixTimesStaysOnTheTable) {
    TableFixture t(NoScreen(1, 0));
    t.Stage->SetStageSettings(3, 1000, 1, 0, 0, 0, 0, 0, 0, 0, 1);
    t.Stage->SetFastGame(true);
    ASSERT_TRUE(t.RunUntil([&] { return Scale(t) == 6; }, 10));
    auto& ball = t.Bouncy[0];
    for (float side : {1.0f, -1.0f}) {
        ball.Body->SetPosition({side * 10, 1, 10});
        ball.Body->WakeUp();
        ball.Body->SetVelocity({side * 50, 0, 0});
        for (int frame = 0; frame < 60; ++frame) {
            t.RunFrames(1);
            engine::Vec3 p = ball.Body->Position();
            ASSERT_LE(std::fabs(p.x), t.Stage->TableHalfWidth) << "frame " << frame;
        }
    }
}

TEST(StageSafety, ATurnThatNeverComesToRestEndsAfterTheSafetyTime) {
    TableFixture t(NoScreen(3, 0));
    t.Stage->SetStageSettings(3, 1000000, 3, 0, 0, 0, 0, 0, 0, 0, 1);
    t.RunFrames(2);
    t.Bouncy[0].Object->AddComponent<KeepMoving>();
    Shoot(t);
    ASSERT_TRUE(t.RunUntil([&] { return t.Stage->IsTurnRunning(); }, 5));
    double strike = Now(t);
    engine::LogCapture log;
    ASSERT_TRUE(t.RunUntil([&] { return t.Stage->StuckTurns == 1; }, 200));
    EXPECT_GE(Now(t) - strike, 6 + StageSettings::REST_SAFETY_SECONDS - 0.1);
    EXPECT_TRUE(log.Contains("did not come to rest"));
    ASSERT_TRUE(t.RunUntil([&] { return !t.Stage->IsTurnRunning(); }, 10));
    EXPECT_EQ(t.Stage->TurnNow(), 2) << "the turn ended as if at rest";
    EXPECT_TRUE(t.Power->IsPositionSet());
}

TEST(StageSafety, ComponentsWithoutTheirScenePiecesWarnOncePerPieceAndCarryOn) {
    TableFixture t(NoScreen(1, 0));
    engine::LogCapture log;
    auto& bare = t.Engine().CreateObject("Bare");
    auto& rules = bare.AddComponent<StageSettings>();
    auto& shot = bare.AddComponent<BallPower>();
    t.RunFrames(1);
    for (int round = 0; round < 2; ++round) {
        rules.SetStage(3, false);
        rules.AddScore(10);
        rules.AddTurn();
        rules.ReviveBall();
        EXPECT_TRUE(rules.CheckAllBallIsFinish());
        rules.MainBallisLaunched();
        shot.FinishSetPositionBall();
        shot.FinishSetDirectionBall();
        shot.ShootMainBall();
        shot.SetController(2);
        t.RunSeconds(2);
    }
    for (const char* piece : {"BallPower is missing", "LauncherPosition is missing", "PositionBallSystem is missing",
                              "ScoreList is missing", "the main ball (entry 0 of BallBodies) is missing",
                              "no main ball body; nothing is struck"})
        EXPECT_EQ(log.Count(engine::LogLevel::Warning, piece), 1) << piece;
}
