// Ball effects, trails and sparks on a small table: the ice and fire effects
// in game time (normal speed and fast-forward), fire taking over from ice,
// the main ball's trail of the equipped item, and sparks that wait out a pause.
#include "TableFixture.h"

#include "data/UserData.h"
#include "engine/core/Engine.h"
#include "engine/physics/SphereCollider.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "gameplay/BouncyBalls.h"
#include "gameplay/StageSettings.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace tambrell;
using tambrell::test::TableBall;
using tambrell::test::TableFixture;
using tambrell::test::TableOptions;
using Effect = BallEffectSettings;

namespace {

class BallsTest : public ::testing::Test {
protected:
    BallsTest() {
        TableOptions options;
        options.WithScreen = false;
        table = std::make_unique<TableFixture>(options);
    }

    /// Through the stage's own controls: the pause (0), normal speed (1) or
    /// fast forward (6), the engine at that speed at once (the stage eases
    /// towards it otherwise).
    void SetScale(double scale) {
        if (scale == 0) {
            table->Stage->SetPauseGame(true);
            return;
        }
        table->Stage->SetFastGame(scale > 1);
        table->Engine().GetTime().SetTimeScale(scale);
    }
    double Now() const { return table->Engine().GetTime().GameTime(); }
    /// Runs until `seconds` of game time have passed since `from`.
    void RunTo(double from, double seconds) { table->RunSeconds(from + seconds - Now()); }

    static const std::shared_ptr<engine::Material>& Body(const TableBall& b) {
        return b.Settings->currentRenderer->SharedMaterial;
    }
    static float Friction(const TableBall& b) { return b.Collider->Material().DynamicFriction; }

    std::unique_ptr<TableFixture> table;
};

TEST_F(BallsTest, IceLastsFiveSecondsAndAFifthOfGameTimeAndFireUntilPutOut) {
    for (double scale : {1.0, 6.0}) {
        SCOPED_TRACE("time scale " + std::to_string(scale));
        SetScale(scale);
        TableBall& ice = table->Bouncy[0];
        TableBall& fire = table->Bouncy[1];
        ice.Settings->SetBallSkin(BouncyBallSkin::Gold);
        const auto own = Body(ice);
        const float iceFriction = ice.Settings->PhysicIceBall.DynamicFriction;
        const float defaultFriction = ice.Settings->PhysicDefaultBall.DynamicFriction;
        ASSERT_NE(iceFriction, defaultFriction);

        double start = Now();
        std::uint64_t frames = table->Engine().GetTime().FrameCount();
        ice.Settings->SetBallToIce();
        fire.Settings->SetBallToFire();
        EXPECT_EQ(ice.Settings->GetEffectBall(), Effect::Ice);
        EXPECT_EQ(Body(ice), ice.Settings->IceSkin);
        EXPECT_EQ(Friction(ice), iceFriction);
        EXPECT_EQ(fire.Settings->GetEffectBall(), Effect::Fire);
        EXPECT_EQ(Body(fire), fire.Settings->FireSkin);

        RunTo(start, 3.9);
        EXPECT_EQ(Body(ice), ice.Settings->IceSkin);
        if (scale == 1.0) {
            RunTo(start, 4.05); // the thaw blinks: own look first
            EXPECT_EQ(Body(ice), own);
            RunTo(start, 4.15);
            EXPECT_EQ(Body(ice), ice.Settings->IceSkin);
        }
        RunTo(start, 5.0);
        EXPECT_EQ(ice.Settings->GetEffectBall(), Effect::Ice);
        RunTo(start, 5.45);
        EXPECT_EQ(ice.Settings->GetEffectBall(), Effect::Default);
        EXPECT_EQ(Body(ice), own);
        EXPECT_EQ(Friction(ice), defaultFriction);
        // Fast-forward gets there in a sixth of the frames.
        double realFrames = static_cast<double>(table->Engine().GetTime().FrameCount() - frames);
        EXPECT_NEAR(realFrames, 5.45 * 60 / scale, 3);

        RunTo(start, 12);
        EXPECT_EQ(fire.Settings->GetEffectBall(), Effect::Fire) << "fire has no time limit";
        fire.Settings->SetBallToDefault();
        EXPECT_EQ(fire.Settings->GetEffectBall(), Effect::Default);
    }
}

TEST_F(BallsTest, FireTakesOverAFrozenBallAndTheIceRoutineNeverResetsIt) {
    TableBall& ball = table->Bouncy[0];
    ball.Settings->SetBallSkin(BouncyBallSkin::Silver);
    double start = Now();
    ball.Settings->SetBallToIce();
    RunTo(start, 2);
    ball.Settings->SetBallToFire(); // a fire launcher's throw
    EXPECT_EQ(ball.Settings->GetEffectBall(), Effect::Fire);
    EXPECT_EQ(ball.Collider->Material().DynamicFriction,
              ball.Settings->PhysicDefaultBall.DynamicFriction);
    RunTo(start, 8);
    EXPECT_EQ(ball.Settings->GetEffectBall(), Effect::Fire);
    EXPECT_EQ(Body(ball), ball.Settings->FireSkin) << "no thaw blinks over the fire";
}

TEST_F(BallsTest, MainBallTrailShowsTheEquippedTrailItemOnlyAndGoesBackToItsPool) {
    table->User().ItemUsed[ItemType::Trail] = ItemId::Trail2;
    auto& main = *table->Main.Settings;
    auto* pool = table->TrailPool;
    std::size_t free = pool->FreeCount();
    main.SetMainBallTrail();
    TrailSetting* trail = main.TrailSetting.Get();
    ASSERT_NE(trail, nullptr);
    EXPECT_EQ(pool->FreeCount(), free - 1);
    EXPECT_EQ(trail->Owner().Parent(), table->Main.Object);
    EXPECT_TRUE(trail->Owner().ActiveSelf());
    EXPECT_EQ(trail->DefaultParticle.Get(), trail->Trail.Trail2.Get());
    EXPECT_TRUE(trail->Trail.Trail2->Owner().ActiveSelf());
    EXPECT_TRUE(trail->Trail.Trail2->IsPlaying());
    for (auto* hidden : {&trail->Trail.Trail1, &trail->Trail.Trail3, &trail->FireParticle, &trail->IceParticle})
        EXPECT_FALSE((*hidden)->Owner().ActiveSelf()) << (*hidden)->Owner().Name();

    // A bouncy ball asks for no trail of its own.
    table->Bouncy[0].Settings->SetMainBallTrail();
    EXPECT_FALSE(table->Bouncy[0].Settings->TrailSetting);

    // Without a game screen the trail goes straight back to its pool.
    main.SetBallToDefault();
    EXPECT_FALSE(main.TrailSetting);
    EXPECT_EQ(pool->FreeCount(), free);
    EXPECT_EQ(trail->Owner().Parent(), &pool->Owner());
    EXPECT_FALSE(trail->Owner().ActiveSelf());
}

TEST_F(BallsTest, ASparkLivesOneSecondOfGameTimeAndWaitsOutAPause) {
    auto* pool = table->Sparks->SparkIceBasePooler.Get();
    SetScale(0);
    table->Sparks->SetSpark({3, 1, 4}, Effect::Ice);
    ASSERT_EQ(pool->GetAllUsedObjects().size(), 1u);
    SparkSettings* spark = pool->GetAllUsedObjects().back().Get();
    EXPECT_TRUE(spark->Owner().ActiveSelf());
    EXPECT_EQ(spark->GetTransform().Position(), engine::Vec3(3, 1, 4));
    EXPECT_TRUE(spark->Particles[0]->IsPlaying());
    table->RunFrames(180); // three seconds of real time, paused
    EXPECT_TRUE(spark->Owner().ActiveSelf());

    SetScale(1);
    table->RunSeconds(1.0);
    EXPECT_TRUE(spark->Owner().ActiveSelf());
    table->RunSeconds(0.15);
    EXPECT_FALSE(spark->Owner().ActiveSelf());
    EXPECT_TRUE(pool->GetAllUsedObjects().empty());
    EXPECT_EQ(spark->Owner().Parent(), &pool->Owner());
}

} // namespace
