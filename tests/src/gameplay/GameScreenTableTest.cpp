// The game screen's part in play: after sign-in and Play the player's stage
// is in play mode; launcher points, pooled objects handed back, and the hit
// flash. (The end of a stage goes to the game-over popup: tests/e2e and
// tests/src/meta.)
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
    EXPECT_EQ(t.Stage->StageNow(), t.User().CurrentStage);
    EXPECT_EQ(t.Stage->MainGameUI.StageText->text, "STAGE 1");
    EXPECT_GT(t.Stage->Stage.MaxScore, 0);
    EXPECT_TRUE(t.Stage->BallPower->ButtonMainGame.SetPositionButton->ActiveSelf()) << "play mode: positioning shown";
}

TEST(GameScreenTable, TheNextStageIsPlacedAlongItsStartLine) {
    TableFixture t;
    // The last stage was placed: its start line went with positioning.
    t.Power->FinishSetPositionBall();
    ASSERT_FALSE(t.Power->LinePosition->ActiveSelf());
    t.Screen->NextStage();
    EXPECT_TRUE(t.Power->LinePosition->ActiveSelf()) << "the new stage is placed along its start line";
    EXPECT_FALSE(t.Power->IsPositionSet());
    EXPECT_FALSE(t.Screen->checkmenu);
}

TEST(GameScreenTable, LauncherPointsAreAddedWithoutAFloatingLabel) {
    TableFixture t;
    t.Stage->SetStageSettings(3, 100000, 1, 0, 0, 0, 0, 0, 0, 0, 1);
    std::size_t handedBefore = t.ScorePool->GetAllUsedObjects().size();
    float score = t.Stage->ScoreNow();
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
        EXPECT_EQ(t.Stage->ScoreNow(), score) << static_cast<int>(c.launcher);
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
