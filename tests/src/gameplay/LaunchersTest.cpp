// Launchers on a small table: catch, hold time and throw by kind (at normal
// speed and under fast-forward), the launches of a turn, placement, and a
// launcher reset while it holds a ball.
#include "TableFixture.h"

#include "core/AddressableManager.h"
#include "core/AudioManager.h"
#include "core/Manager.h"
#include "engine/anim/Animator.h"
#include "engine/audio/AudioDevice.h"
#include "engine/core/Engine.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "gameplay/BallPower.h"
#include "gameplay/BouncyBalls.h"
#include "gameplay/Launchers.h"
#include "gameplay/Scoring.h"
#include "gameplay/StageSettings.h"

#include <glm/glm.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

using namespace tambrell;
using tambrell::test::TableBall;
using tambrell::test::TableFixture;
using tambrell::test::TableOptions;
using engine::Vec3;
using Skin = BouncyBallSkin;

namespace {

constexpr int LAUNCHER_BODY_LAYER = 9;

/// Table value of row r (0 ball, 1 wall, 2 spinner, 3 fire, 4 ice) and tier t.
int Value(int row, Skin tier) { return 1000 * (row + 1) + 10 * (static_cast<int>(tier) + 1); }

class LaunchersTest : public ::testing::Test {
protected:
    void Build(TableOptions options = {}) {
        table.reset(); // one engine at a time
        table = std::make_unique<TableFixture>(options);
        std::vector<int> values;
        for (int row = 0; row < 5; ++row)
            for (int tier = 0; tier < 5; ++tier) values.push_back(Value(row, static_cast<Skin>(tier)));
        table->Scores->ChangeScore(values);
        table->Scores->CheckAfter100lvl = 0;
        // A held ball sits inside the launcher's body: the two must not touch.
        auto& world = engine::PhysicsWorld::Of(table->Engine());
        world.IgnoreLayerCollision(8, LAUNCHER_BODY_LAYER);
        for (auto* type : table->Launchers) {
            for (auto* c : type->Owner().GetComponents<engine::Collider>())
                if (!c->IsTrigger()) c->SetLayer(LAUNCHER_BODY_LAYER);
            // The arrow points out of the top, which it turns with.
            type->Launcher->Arrow->GetTransform().LocalPosition = {0, 0, 2};
        }
        // Every ball out of the way along the right wall, at rest.
        for (std::size_t i = 0; i < table->Bouncy.size(); ++i)
            Park(table->Bouncy[i], {14, 1, -12 + 4.0f * static_cast<float>(i)});
        if (options.WithScreen) {
            engine::AudioDevice::Attach(table->Engine());
            auto* manager = Manager::GetInstance();
            auto load = manager->Audio->LoadAssetAsync(*manager->Addressable);
            for (int i = 0; i < 600 && !load.IsDone(); ++i) table->RunFrames(1);
            ASSERT_TRUE(load.IsDone() && load.Result());
        }
        engine::AudioDevice::Recorder().Clear();
    }

    static void Park(TableBall& ball, Vec3 at) {
        ball.Body->SetPosition(at);
        ball.Body->SetVelocity({0, 0, 0});
        ball.Body->SetAngularVelocity({0, 0, 0});
        ball.Body->Sleep();
    }

    /// Launcher i of the kind, with `max` launches, standing at `at`; the
    /// others parked off the table.
    Launcher& Stand(std::size_t i, LauncherSkin kind, int max, Vec3 at) {
        for (std::size_t j = 0; j < table->Launchers.size(); ++j)
            if (j != i) table->Launchers[j]->Owner().GetTransform().SetPosition({0, -100, 0});
        LauncherType& type = *table->Launchers[i];
        switch (kind) {
        case LauncherSkin::Spinner: type.SetSpinnerLauncher(max); break;
        case LauncherSkin::Fire: type.SetFireLauncher(max); break;
        case LauncherSkin::Ice: type.SetIceLauncher(max); break;
        }
        type.Owner().GetTransform().SetPosition(at);
        return *type.Launcher;
    }

    /// The ball touches the launcher's body (as the physics would report it).
    static void Touch(Launcher& launcher, TableBall& ball) {
        engine::Collision c;
        c.Self = launcher.Owner().GetComponent<engine::Collider>();
        c.Other = ball.Object->GetComponent<engine::Collider>();
        c.OtherBody = ball.Body;
        launcher.OnCollisionEnter(c);
    }

    static int LayerOf(const TableBall& ball) { return ball.Object->GetComponent<engine::Collider>()->Layer(); }

    float Score() const { return table->Stage->ScoreNow(); }

    static std::vector<std::string> OneShots() {
        std::vector<std::string> out;
        for (const auto& r : engine::AudioDevice::Recorder().Requests(engine::AudioRequest::Kind::PlayOneShot))
            out.push_back(r.Clip);
        return out;
    }

    static const std::shared_ptr<engine::Material>& Look(const LauncherType& type) {
        return type.LauncherRenderer->SharedMaterial;
    }

    std::unique_ptr<TableFixture> table;
};

TEST_F(LaunchersTest, EachKindHoldsForItsTimeInGameTimeAndThrowsAlongTheArrow) {
    struct Case {
        LauncherSkin kind;
        double hold;
        float strength;
        BallEffectSettings effect;
        int pointsRow; // -1: none at the throw
        const char* sound;
    } cases[] = {
        {LauncherSkin::Spinner, 1.0, 35, BallEffectSettings::Default, 2, "SpinLaunch"},
        {LauncherSkin::Fire, 2.0, 35, BallEffectSettings::Fire, -1, "FireLaunch"},
        {LauncherSkin::Ice, 1.5, 30, BallEffectSettings::Ice, 4, "IceLaunch"},
    };
    for (double scale : {1.0, 6.0}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(Enum::Name(c.kind)) + " at time scale " + std::to_string(scale));
            Build();
            Launcher& launcher = Stand(0, c.kind, 2, {0, 1, 10});
            TableBall& ball = table->Bouncy[0];
            Park(ball, {0, 1, 6});
            ball.Settings->SetBallSkin(Skin::Bronze);
            table->Stage->SetFastGame(scale > 1);
            table->Engine().GetTime().SetTimeScale(scale);
            table->RunFrames(1);
            float before = Score();

            Touch(launcher, ball);
            EXPECT_TRUE(launcher.onLaunch);
            EXPECT_EQ(launcher.BallNow.Get(), ball.Object);
            EXPECT_TRUE(ball.OnLauncher->GetCheckLauncher());
            EXPECT_EQ(LayerOf(ball), 8);
            EXPECT_TRUE(launcher.Arrow->ActiveSelf());
            Vec3 held = ball.Object->GetTransform().Position();
            EXPECT_NEAR(held.x, 0, 1e-4f);
            EXPECT_NEAR(held.z, 10, 1e-4f);
            EXPECT_EQ(Score(), before) << "a catch scores nothing";

            auto& time = table->Engine().GetTime();
            double caught = time.GameTime();
            int frames = 0;
            ASSERT_TRUE(table->RunUntil([&] {
                ++frames;
                return !launcher.onLaunch;
            }, 10));
            double hold = time.GameTime() - caught;
            // Each of the 10-per-second steps may end up to a frame late.
            double frame = time.DeltaTime();
            EXPECT_GE(hold, c.hold - 1e-6);
            EXPECT_LE(hold, c.hold + 10 * c.hold * frame + 1e-6);
            EXPECT_NEAR(frames, hold / frame, 2) << "fast-forward shortens the hold in real frames";
            EXPECT_TRUE(launcher.Animator->IsTriggerSet("rotate"));

            // The throw: along the arrow's bearing, 3 x strength, flat.
            Vec3 arrow = launcher.Arrow->GetTransform().Position() - launcher.GetTransform().Position();
            Vec3 v = ball.Body->Velocity();
            EXPECT_NEAR(glm::length(Vec3(v.x, 0, v.z)), 3 * c.strength, 0.5f);
            EXPECT_GT(glm::dot(glm::normalize(Vec3(v.x, 0, v.z)), glm::normalize(Vec3(arrow.x, 0, arrow.z))), 0.999f);
            EXPECT_FALSE(launcher.Arrow->ActiveSelf());
            EXPECT_EQ(ball.Settings->GetEffectBall(), c.effect);
            EXPECT_EQ(Score() - before, c.pointsRow < 0 ? 0 : Value(c.pointsRow, Skin::Bronze));
            EXPECT_EQ(table->Launchers[0]->LaunchNow, 1);
            if (c.kind != LauncherSkin::Spinner) {
                auto* trail = ball.Settings->TrailSetting.Get();
                ASSERT_NE(trail, nullptr);
                auto& shown = c.kind == LauncherSkin::Fire ? trail->FireParticle : trail->IceParticle;
                auto& hidden = c.kind == LauncherSkin::Fire ? trail->IceParticle : trail->FireParticle;
                EXPECT_TRUE(shown->Owner().ActiveInHierarchy() && shown->IsPlaying());
                EXPECT_FALSE(hidden->Owner().ActiveSelf());
                EXPECT_EQ(&trail->Owner().Parent()->GetComponent<BouncyBallsSettings>()->Owner(), ball.Object);
            }
            // Still held by its flag until it leaves the top's volume.
            EXPECT_TRUE(ball.OnLauncher->GetCheckLauncher());
            ASSERT_TRUE(table->RunUntil([&] { return !ball.OnLauncher->GetCheckLauncher(); }, 2));
            EXPECT_EQ(LayerOf(ball), 0);
            auto sounds = OneShots();
            EXPECT_NE(std::find(sounds.begin(), sounds.end(), c.sound), sounds.end());
        }
    }
}

TEST_F(LaunchersTest, WithOneLaunchATurnTheLauncherCatchesOnceThenGreysAndBouncesLikeAWall) {
    Build();
    Launcher& launcher = Stand(0, LauncherSkin::Spinner, 1, {0, 1, 10});
    LauncherType& type = *table->Launchers[0];
    const auto full = Look(type);
    ASSERT_EQ(full, type.LauncherMaterial[0].Skin) << "a new player's spinner skin";
    TableBall& first = table->Bouncy[0];
    TableBall& second = table->Bouncy[1];
    first.Settings->SetBallSkin(Skin::Silver);
    second.Settings->SetBallSkin(Skin::Gold);

    // The first ball rolls into it and is caught.
    Park(first, {0, 1, 4});
    first.Body->SetVelocity({0, 0, 10});
    ASSERT_TRUE(table->RunUntil([&] { return launcher.onLaunch; }, 3));
    EXPECT_EQ(launcher.BallNow.Get(), first.Object);

    // While it is held, another ball touching the launcher bounces and
    // scores a wall hit.
    float before = Score();
    Touch(launcher, second);
    EXPECT_EQ(Score() - before, Value(1, Skin::Gold));
    EXPECT_EQ(second.Score->GetTotalCollision(), 1);
    EXPECT_TRUE(launcher.Animator->IsTriggerSet("bounce"));
    EXPECT_EQ(launcher.BallNow.Get(), first.Object);

    before = Score();
    ASSERT_TRUE(table->RunUntil([&] { return type.LaunchNow == 1; }, 3));
    EXPECT_EQ(Score() - before, Value(2, Skin::Silver));
    EXPECT_EQ(Look(type), type.LauncherMaterial[0].GraySkin);
    ASSERT_TRUE(table->RunUntil([&] { return !first.OnLauncher->GetCheckLauncher(); }, 2));
    Park(first, {-14, 1, -12});

    // Spent: the next ball that rolls in bounces off and scores like a wall.
    Park(second, {0, 1, 4});
    table->RunFrames(1);
    before = Score();
    int hits = second.Score->GetTotalCollision();
    second.Body->SetVelocity({0, 0, 10});
    ASSERT_TRUE(table->RunUntil([&] { return second.Score->GetTotalCollision() > hits; }, 3));
    EXPECT_FALSE(launcher.onLaunch);
    EXPECT_FALSE(second.OnLauncher->GetCheckLauncher());
    EXPECT_EQ(Score() - before, Value(1, Skin::Gold));
    EXPECT_LT(second.Body->Velocity().z, 0) << "it came back off the launcher";

    // The next turn gives the launch back.
    type.ResetLaunch();
    EXPECT_EQ(Look(type), full);
    Park(second, {0, 1, 6});
    Touch(launcher, second);
    EXPECT_TRUE(launcher.onLaunch);
}

TEST_F(LaunchersTest, ResettingALauncherThatHoldsABallLetsGoOfIt) {
    // The ball never leaves the top's volume here, so nothing but the reset
    // itself can clear its launcher flag.
    for (bool parked : {false, true}) {
        SCOPED_TRACE(parked ? "parked by the placement" : "kind set again");
        Build();
        Launcher& launcher = Stand(0, LauncherSkin::Ice, 1, {0, 1, 10});
        TableBall& ball = table->Bouncy[0];
        Park(ball, {0, 1, 6});
        Touch(launcher, ball);
        table->RunSeconds(0.5);
        ASSERT_TRUE(launcher.onLaunch);

        if (parked) table->LauncherPlaces->RandomPositionLauncher(table->Stage->LauncherObject, 0, 0, 0, 1);
        else table->Launchers[0]->SetSpinnerLauncher(1);

        EXPECT_FALSE(ball.OnLauncher->GetCheckLauncher());
        EXPECT_EQ(LayerOf(ball), 0);
        EXPECT_FALSE(launcher.onLaunch);
        EXPECT_FALSE(launcher.BallNow);
        EXPECT_FALSE(launcher.Arrow->ActiveSelf());
        table->RunSeconds(3);
        EXPECT_EQ(table->Launchers[0]->LaunchNow, 0) << "the cancelled spin never throws";
        EXPECT_EQ(ball.Settings->GetEffectBall(), BallEffectSettings::Default);
        EXPECT_FALSE(ball.OnLauncher->GetCheckLauncher());
    }
}

TEST_F(LaunchersTest, PlacementPutsTheStagesLaunchersOnDistinctRandomSpotsAndParksTheRest) {
    TableOptions options;
    options.Launchers = 5;
    options.WithScreen = false;
    Build(options);
    auto& places = *table->LauncherPlaces;
    std::vector<Vec3> spots;
    for (auto& s : places.LauncherLocation) spots.push_back(s->GetTransform().Position());
    const Vec3 outside = places.OuterTransfrom->GetTransform().Position();
    table->Launchers[3]->SetIceLauncher(4);
    table->Launchers[4]->SetFireLauncher(4);

    std::set<std::vector<int>> arrangements;
    for (int round = 0; round < 20; ++round) {
        places.RandomPositionLauncher(table->Stage->LauncherObject, 2, 1, 0, 3);
        std::vector<int> used;
        for (int i = 0; i < 3; ++i) {
            Vec3 at = table->Launchers[static_cast<std::size_t>(i)]->Owner().GetTransform().Position();
            auto spot = std::find_if(spots.begin(), spots.end(), [&](Vec3 s) { return glm::length(s - at) < 1e-4f; });
            ASSERT_NE(spot, spots.end()) << "launcher " << i << " stands on a spot";
            used.push_back(static_cast<int>(spot - spots.begin()));
        }
        EXPECT_EQ(std::set<int>(used.begin(), used.end()).size(), 3u) << "three distinct spots";
        arrangements.insert(used);
        for (int i : {3, 4})
            EXPECT_LT(glm::length(table->Launchers[static_cast<std::size_t>(i)]->Owner().GetTransform().Position() - outside),
                      1e-4f);
    }
    EXPECT_GT(arrangements.size(), 5u) << "the spots are drawn at random";

    std::tuple<LauncherSkin, int> expected[] = {{LauncherSkin::Spinner, 3}, {LauncherSkin::Spinner, 3},
                                                {LauncherSkin::Fire, 3},    {LauncherSkin::Ice, 4},
                                                {LauncherSkin::Fire, 4}};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(table->Launchers[i]->LauncherSkin, std::get<0>(expected[i])) << i;
        EXPECT_EQ(table->Launchers[i]->Launcher->LauncherSkin, std::get<0>(expected[i])) << i;
        EXPECT_EQ(table->Launchers[i]->MaxLaunch, std::get<1>(expected[i])) << "parked ones keep theirs: " << i;
    }
}

} // namespace
