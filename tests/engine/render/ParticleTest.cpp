// Particle emission and lifetime in a headless engine, driven by its frames.
#include "engine/core/Engine.h"
#include "engine/render/ParticleSystem.h"

#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

using namespace engine;

namespace {

// Runs particle systems inside an engine without a window, one whole frame at a time, and compares
// counts, positions, colours and sizes with values worked out by hand. The fixture's engine is
// shared by everything in one test: SetUp loads an empty scene, Make adds a configured emitter to
// it, and Frames moves time on. A frame is 1/60 s, so frame counts in the tests stand for exact
// times. The pose test is the exception: it emits by hand and runs no frames between its two
// emissions.
class ParticleTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine.RegisterScene(0, {"Sparks", [](Scene&) {}, {}});
        engine.LoadScene(0);
        engine.GetTime().SetFixedDeltaTime(0);
    }

    /// A system whose fields are set before its enable hook plays it.
    ParticleSystem& Make(const std::function<void(ParticleSystem&)>& set) {
        // The fields are filled in between AddComponent and EndBuild, so the system starts with
        // them and not with its defaults. A burst at time 0 depends on this.
        engine.BeginBuild();
        auto& p = engine.CreateObject("Emitter").AddComponent<ParticleSystem>();
        set(p);
        engine.EndBuild();
        return p;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine.RunFrame();
    }

    Engine engine{EngineConfig{}}; // 1/60 s frames
};

} // namespace

TEST_F(ParticleTest, BurstEmitsOnceAndDiesAfterItsLifetime) {
    auto& p = Make([](ParticleSystem& s) {
        s.EmissionRate = 0;
        // A burst is a time within the cycle and a count: 12 particles at 0 s.
        s.Bursts = {{0, 12}};
        s.Looping = false;
        s.Duration = 1;
        s.StartLifetime = 0.5f;
    });
    Frames(1);
    EXPECT_EQ(p.ParticleCount(), 12);
    Frames(20); // 0.35 s
    EXPECT_EQ(p.ParticleCount(), 12);
    // 36 frames have run by now, 0.6 s in all, so particles born in the first frame are older than
    // their 0.5 s.
    Frames(15); // past 0.5 s of age
    EXPECT_EQ(p.ParticleCount(), 0);
    Frames(60);
    EXPECT_EQ(p.ParticleCount(), 0) << "a one-shot cycle does not burst again";
    EXPECT_FALSE(p.IsAlive());
}

TEST_F(ParticleTest, LoopingBurstRepeatsEveryCycle) {
    auto& p = Make([](ParticleSystem& s) {
        s.EmissionRate = 0;
        s.Bursts = {{0.25f, 5}};
        s.Duration = 0.5f;
        // Longer than the whole run, so the first burst is still alive when the second is counted:
        // 5 + 5 = 10.
        s.StartLifetime = 10;
    });
    // The 0.5 s cycle puts the bursts at 0.25 and 0.25 + 0.5 = 0.75; the next, at 1.25, lies
    // beyond these frames.
    Frames(60); // 1 s: bursts at 0.25 and 0.75
    EXPECT_EQ(p.ParticleCount(), 10);
}

TEST_F(ParticleTest, ContinuousRateReachesASteadyCountWithinThePool) {
    auto& p = Make([](ParticleSystem& s) {
        s.EmissionRate = 30;
        s.StartLifetime = 0.5f;
    });
    // Two seconds are four lifetimes, long enough for births and deaths to balance.
    Frames(120);
    // 30 per second living half a second each.
    EXPECT_NEAR(p.ParticleCount(), 15, 1);

    // Half a second at 1000 per second would give about 500 particles and none dies within 5 s, so
    // only MaxParticles can hold the count at 40.
    auto& capped = Make([](ParticleSystem& s) {
        s.EmissionRate = 1000;
        s.StartLifetime = 5;
        s.MaxParticles = 40;
    });
    Frames(30);
    EXPECT_EQ(capped.ParticleCount(), 40);
}

TEST_F(ParticleTest, TimeScaleZeroFreezesEmissionAndAge) {
    auto& p = Make([](ParticleSystem& s) {
        s.EmissionRate = 60;
        s.StartLifetime = 0.2f;
        s.StartSpeedMin = s.StartSpeedMax = 2;
    });
    // 0.1 s at 60 per second gives about six particles, none yet near its 0.2 s lifetime.
    Frames(6);
    int before = p.ParticleCount();
    ASSERT_GT(before, 0);
    // Kept as a copy, so the later comparison is with the old position and not with the particle
    // itself.
    Vec3 first = p.Particles()[0].Position;
    engine.GetTime().SetTimeScale(0);
    // Two seconds of frames would replace the whole population several times over if time still
    // ran.
    Frames(120);
    EXPECT_EQ(p.ParticleCount(), before);
    EXPECT_EQ(p.Particles()[0].Position, first);
    engine.GetTime().SetTimeScale(1);
    Frames(30);
    EXPECT_NEAR(p.ParticleCount(), 12, 1) << "60 per second living 0.2 s";
}

TEST_F(ParticleTest, ParticlesMoveAlongTheEmitterAxisInWorldOrLocalSpace) {
    // The return type is spelled out because a plain auto lambda would return a copy of the system
    // instead of a reference.
    auto make = [&](ParticleSystem::Space space) -> ParticleSystem& {
        return Make([space](ParticleSystem& s) {
            s.EmissionRate = 0;
            s.Bursts = {{0, 1}};
            s.Looping = false;
            // No spread and equal speed limits leave nothing to chance: 6 units per second for 0.5
            // s is 3 units along +Y.
            s.SpreadAngle = 0;
            s.StartSpeedMin = s.StartSpeedMax = 6;
            s.StartLifetime = 5;
            s.SimulationSpace = space;
        });
    };
    auto& world = make(ParticleSystem::Space::World);
    auto& local = make(ParticleSystem::Space::Local);
    // Set before the first frame, so both bursts leave from x = 3.
    world.GetTransform().LocalPosition = local.GetTransform().LocalPosition = {3, 0, 0};
    Frames(31); // emitted in the first frame, then 0.5 s of flight
    EXPECT_NEAR(world.WorldPosition(world.Particles()[0]).y, 3, 1e-3f);
    EXPECT_NEAR(world.WorldPosition(world.Particles()[0]).x, 3, 1e-3f);
    // Moving the emitters: local particles follow, world ones stay.
    world.GetTransform().LocalPosition = local.GetTransform().LocalPosition = {0, 0, 10};
    // No frame runs after the move, so the difference comes from WorldPosition alone: z stays 0
    // for the world particle and becomes 10 for the local one.
    EXPECT_NEAR(world.WorldPosition(world.Particles()[0]).z, 0, 1e-3f);
    EXPECT_NEAR(local.WorldPosition(local.Particles()[0]).z, 10, 1e-3f);
    EXPECT_NEAR(local.WorldPosition(local.Particles()[0]).y, 3, 1e-3f);
}

// Emission keeps the pose it last left from while nothing above it changed;
// each change here comes between two emissions, and the second must leave
// from the pose as worked out now, to the bit.
TEST_F(ParticleTest, WorldParticlesLeaveFromTheEmitterPoseAfterAnyParentChanges) {
    struct Case {
        const char* Name;
        int Depth; // parents above the emitter
        // chain[0] is the emitter, each next entry is the parent of the one before, and the last
        // is the top.
        std::function<void(std::vector<SceneObject*>& chain, SceneObject& elsewhere)> Change;
    };
    auto top = [](std::vector<SceneObject*>& chain) -> Transform& { return chain.back()->GetTransform(); };
    const std::vector<Case> cases = {
        {"top parent moved", 2, [&](auto& chain, auto&) { top(chain).LocalPosition.x += 4; }},
        {"top parent moved by one bit", 2,
         [&](auto& chain, auto&) {
             float& x = top(chain).LocalPosition.x;
             // The smallest step a float can take, which a comparison with a tolerance would miss.
             x = std::nextafter(x, 100.0f);
         }},
        {"middle parent turned", 2,
         [](auto& chain, auto&) { chain[1]->GetTransform().LocalRotation = glm::angleAxis(0.7f, Vec3(0, 0, 1)); }},
        {"top parent scaled", 2, [&](auto& chain, auto&) { top(chain).LocalScale = {2, 3, 1}; }},
        {"emitter itself moved", 2, [](auto& chain, auto&) { chain[0]->GetTransform().LocalPosition.y -= 1; }},
        {"moved under another parent", 2, [](auto& chain, auto& elsewhere) { chain[0]->SetParent(&elsewhere, false); }},
        {"taken to the root", 2, [](auto& chain, auto&) { chain[0]->SetParent(nullptr, false); }},
        {"top parent moved, deeper than the poses kept", 10,
         [&](auto& chain, auto&) { top(chain).LocalPosition.z += 1; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        auto& p = Make([](ParticleSystem& s) {
            // Nothing may be emitted but by the two Emit calls, so Particles()[0] is from before
            // the change and [1] from after it.
            s.PlayOnEnable = false;
            s.SpreadAngle = 0; // straight along the emitter's +Y
            s.StartSpeedMin = s.StartSpeedMax = 2;
            s.StartLifetime = 100;
        });
        std::vector<SceneObject*> chain{&p.Owner()};
        for (int i = 0; i < c.Depth; ++i) {
            auto& parent = engine.CreateObject("Parent" + std::to_string(i));
            // Every level gets its own offset and turn, so leaving one out of the pose shows in
            // the result.
            parent.GetTransform().LocalPosition = {1.5f * static_cast<float>(i + 1), 0.25f, -2};
            parent.GetTransform().LocalRotation = glm::angleAxis(0.3f * static_cast<float>(i + 1), Vec3(0, 1, 0));
            chain.back()->SetParent(&parent, false);
            chain.push_back(&parent);
        }
        auto& elsewhere = engine.CreateObject("Elsewhere");
        elsewhere.GetTransform().LocalPosition = {-7, 2, 5};
        elsewhere.GetTransform().LocalRotation = glm::angleAxis(1.1f, Vec3(1, 0, 0));
        // Away from its parent's origin, so that turning the parent moves the emitter too.
        p.GetTransform().LocalPosition = {0.5f, 0, 0.5f};

        p.Emit(1);
        c.Change(chain, elsewhere);
        p.Emit(1);
        ASSERT_EQ(p.ParticleCount(), 2);
        const auto& last = p.Particles()[1];
        const Transform& t = p.GetTransform();
        // Compared exactly, with no tolerance: the origin carried through the world matrix is the
        // emitter's position.
        EXPECT_EQ(last.Position, Vec3(t.WorldMatrix() * Vec4(0, 0, 0, 1)));
        EXPECT_EQ(last.Velocity, glm::normalize(t.Rotation()) * Vec3(0, 2, 0));
        // Makes sure the change really moved the emitter; otherwise an outdated pose would pass
        // the checks above.
        EXPECT_NE(last.Position, p.Particles()[0].Position);
        p.Owner().SetActive(false);
    }
}

TEST_F(ParticleTest, ColourAndSizeFollowTheirLifeKeys) {
    auto& p = Make([](ParticleSystem& s) {
        s.EmissionRate = 0;
        s.Bursts = {{0, 1}};
        s.Looping = false;
        s.StartLifetime = 1;
        s.StartSizeMin = s.StartSizeMax = 2;
        s.StartColor = {1, 0.5f, 0, 1};
        // Halfway through life the two keys mix to (0.5, 1, 1, 0.5); times the start colour that
        // is (0.5, 0.5, 0, 0.5). Size goes the same way: 2 * 0.5 = 1.
        s.ColorOverLife = {{1, 1, 1, 1}, {0, 1, 1, 0}};
        s.SizeOverLife = {1, 0};
    });
    Frames(31); // age 0.5
    const auto& q = p.Particles().at(0);
    EXPECT_NEAR(p.CurrentSize(q), 1, 1e-3f);
    Color c = p.CurrentColor(q);
    EXPECT_NEAR(c.r, 0.5f, 1e-3f);
    EXPECT_NEAR(c.g, 0.5f, 1e-3f);
    EXPECT_NEAR(c.a, 0.5f, 1e-3f);
}

TEST_F(ParticleTest, DisablingStopsAndClearsAndEnablingPlaysAgain) {
    auto& p = Make([](ParticleSystem& s) {
        s.EmissionRate = 60;
        s.StartLifetime = 1;
    });
    Frames(10);
    EXPECT_GT(p.ParticleCount(), 0);
    p.Owner().SetActive(false);
    // Checked before another frame runs: disabling itself empties the system.
    EXPECT_EQ(p.ParticleCount(), 0);
    EXPECT_FALSE(p.IsPlaying());
    p.Owner().SetActive(true);
    Frames(10);
    EXPECT_TRUE(p.IsPlaying());
    EXPECT_GT(p.ParticleCount(), 0);
    p.Stop();
    // Read after Stop, so the check below fails only if the count grows, whatever Stop does with
    // living particles.
    int left = p.ParticleCount();
    Frames(10);
    EXPECT_LE(p.ParticleCount(), left) << "a stopped system emits nothing more";
    EXPECT_FALSE(p.IsEmitting());
}
