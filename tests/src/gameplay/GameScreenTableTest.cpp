// The game screen's part in play: after sign-in the player's stage is set up
// in play mode; the end of a stage settles dollars and the next stage on the
// player record and starts the next stage; launcher points, pooled objects
// handed back, and the hit flash.
#include "TableFixture.h"

#include "core/Manager.h"
#include "data/DataSelf.h"
#include "data/PlayerPrefManager.h"
#include "engine/core/Log.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "gameplay/BallPower.h"
#include "gameplay/BouncyBalls.h"
#include "gameplay/CameraFeedback.h"
#include "gameplay/Scoring.h"
#include "gameplay/StageSettings.h"
#include "screens/GameScreen.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace tambrell;
using tambrell::test::TableFixture;

namespace {

UserData Stored() {
    auto stored = Manager::GetInstance()->PlayerPref->LoadTable<UserData>();
    EXPECT_TRUE(stored.has_value());
    return stored.value_or(UserData{});
}

template <class T> bool Handed(const BasePooler<T>& pool, const T* item) {
    const auto& used = pool.GetAllUsedObjects();
    return std::any_of(used.begin(), used.end(), [&](const engine::Ref<T>& r) { return r.Get() == item; });
}

} // namespace

TEST(GameScreenTable, AfterSignInThePlayersStageIsInPlay) {
    TableFixture t;
    EXPECT_EQ(GameScreen::Current(), t.Screen);
    EXPECT_FALSE(t.Screen->checkmenu);
    EXPECT_FALSE(t.Scores->Score.empty()) << "the score table was read";
    EXPECT_EQ(t.Stage->_stageNow, t.User().CurrentStage);
    EXPECT_EQ(t.Stage->MainGameUI.StageText->text, "STAGE 1");
    EXPECT_GT(t.Stage->Stage.MaxScore, 0);
    EXPECT_TRUE(t.Stage->BallPower->ButtonMainGame.SetPositionButton->ActiveSelf()) << "play mode: positioning shown";
}

TEST(GameScreenTable, AWinPaysAndAdvancesALossRetriesAndTheNextStageFollows) {
    TableFixture t;
    auto& user = t.User();
    user.CurrentStage = 41;
    user.UserTotalDollar = 100;
    t.Stage->SetStage(41, false);
    struct Case {
        bool won;
        int dollars;
        int stageAfter, dollarsAfter;
        const char* line;
    } cases[] = {
        {true, 108, 42, 208, "stage 41 won, score 5000, dollars 108"},
        {false, 30, 42, 208, "stage 42 lost, score 5000, dollars 30"},
    };
    int won = 0, lost = 0;
    for (auto& c : cases) {
        engine::LogCapture log;
        t.Screen->GameOver(c.won, 5000, c.dollars);
        (c.won ? won : lost) += 1;
        EXPECT_TRUE(log.Contains(c.line)) << log.All();
        EXPECT_EQ(t.Screen->StagesWon(), won);
        EXPECT_EQ(t.Screen->StagesLost(), lost);
        EXPECT_EQ(user.CurrentStage, c.stageAfter);
        EXPECT_EQ(user.UserTotalDollar, c.dollarsAfter);
        UserData stored = Stored();
        EXPECT_EQ(stored.CurrentStage, c.stageAfter) << "stored at once";
        EXPECT_EQ(stored.UserTotalDollar, c.dollarsAfter);

        // The last stage was placed: its start line went with positioning.
        t.Power->FinishSetPositionBall();
        ASSERT_FALSE(t.Power->LinePosition->ActiveSelf());

        // The next stage starts about 2 s of real time later, even paused.
        t.Stage->SetPauseGame(true);
        t.Stage->_isOver = true;
        double start = t.Engine().GetTime().UnscaledTime();
        ASSERT_TRUE(t.RunUntil([&] { return !t.Stage->_isOver; }, 5));
        EXPECT_NEAR(t.Engine().GetTime().UnscaledTime() - start, 2, 0.1);
        EXPECT_EQ(t.Stage->_stageNow, c.stageAfter);
        EXPECT_EQ(t.Engine().GetTime().TimeScale(), 1) << "a new stage runs at normal speed";
        EXPECT_TRUE(t.Power->LinePosition->ActiveSelf()) << "the new stage is placed along its start line";
        EXPECT_FALSE(t.Power->_finishSetPosition);
    }
}

TEST(GameScreenTable, LauncherPointsAreAddedWithoutAFloatingLabel) {
    TableFixture t;
    t.Stage->SetStageSettings(3, 100000, 1, 0, 0, 0, 0, 0, 0, 0, 1);
    std::size_t handedBefore = t.ScorePool->GetAllUsedObjects().size();
    float score = t.Stage->_scoreNow;
    struct Case {
        BouncyBallSkin ball;
        LauncherSkin launcher;
    } cases[] = {{BouncyBallSkin::Metal, LauncherSkin::Spinner},
                 {BouncyBallSkin::Gold, LauncherSkin::Fire},
                 {BouncyBallSkin::Diamond, LauncherSkin::Ice}};
    for (auto& c : cases) {
        int expected = t.Scores->GetScoreList(5 * (2 + static_cast<int>(c.launcher)) + static_cast<int>(c.ball));
        ASSERT_GT(expected, 0);
        t.Screen->AddScoreFromLauncher(c.ball, c.launcher);
        score += static_cast<float>(expected);
        EXPECT_EQ(t.Stage->_scoreNow, score) << static_cast<int>(c.launcher);
        EXPECT_EQ(t.ScorePool->GetAllUsedObjects().size(), handedBefore) << "the label went straight back";
    }
}

TEST(GameScreenTable, PooledObjectsComeBackATrailAfterASecondOfGameTime) {
    TableFixture t;
    TrailSetting* trail = t.TrailPool->GetObject();
    auto& elsewhere = t.Engine().CreateObject("Elsewhere");
    elsewhere.GetTransform().LocalPosition = {5, 0, 5};
    trail->Owner().SetParent(&elsewhere, false);
    trail->Owner().SetActive(true);
    t.Screen->ReturnObjectTrail(trail);
    EXPECT_EQ(trail->Owner().Parent(), &t.TrailPool->Owner()) << "under the pool at once";
    EXPECT_NEAR(trail->Owner().GetTransform().Position().x, 5, 1e-4) << "where it was in the world";
    t.Engine().GetTime().SetTimeScale(0.5); // game time: 1 s takes 2 s here
    t.RunSeconds(0.9);
    EXPECT_TRUE(Handed(*t.TrailPool, trail)) << "still lingering";
    EXPECT_TRUE(trail->Owner().ActiveSelf());
    t.RunSeconds(0.2);
    EXPECT_FALSE(Handed(*t.TrailPool, trail));
    EXPECT_FALSE(trail->Owner().ActiveSelf());

    ScoreDetection* label = t.ScorePool->GetObject();
    t.Screen->ReturnObjectScore(label);
    EXPECT_FALSE(Handed(*t.ScorePool, label)) << "a score label comes back at once";
}

TEST(GameScreenTable, HitsBrightenTheFlash) {
    TableFixture t;
    auto* flash = t.Screen->HitEffect->imageHit.Get();
    flash->color.a = 0;
    t.Screen->SetHitEfffect();
    EXPECT_GT(flash->color.a, 0);
}
