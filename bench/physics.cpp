// One fixed physics step of a full table: 60 balls in a walled table with six
// static pads, at the normal fixed step (0.02 s) and at the fast-forward one
// (0.12 s, time scale 6). "Moving": every ball keeps bouncing (elastic,
// friction-free), the worst case right after a shot; "Resting": every ball
// asleep, as between turns.
#include "engine/core/Engine.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CylinderCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"

#include <benchmark/benchmark.h>

#include <random>

using namespace engine;

namespace {

constexpr int BALLS = 60;
constexpr float HALF_WIDTH = 6, HALF_LENGTH = 10;

struct Table {
    Engine engine;
    PhysicsWorld* world;
    std::vector<Rigidbody*> balls;

    explicit Table(bool moving) {
        engine.RegisterScene(0, {"Table", [](Scene&) {}, {}});
        engine.LoadScene(0);
        world = &PhysicsWorld::Of(engine);
        PhysicsMaterial m;
        m.DynamicFriction = m.StaticFriction = moving ? 0 : 0.6f;
        m.Bounciness = moving ? 1 : 0;
        m.BounceCombine = PhysicsMaterial::Combine::Maximum;
        m.FrictionCombine = PhysicsMaterial::Combine::Minimum;
        auto box = [&](Vec3 at, Vec3 size) {
            auto& o = engine.CreateObject("wall");
            o.GetTransform().LocalPosition = at;
            o.AddComponent<BoxCollider>(size).SetMaterial(m);
        };
        box({0, -0.5f, 0}, {2 * HALF_WIDTH, 1, 2 * HALF_LENGTH});
        box({-HALF_WIDTH, 1, 0}, {0.2f, 2, 2 * HALF_LENGTH});
        box({HALF_WIDTH, 1, 0}, {0.2f, 2, 2 * HALF_LENGTH});
        box({0, 1, -HALF_LENGTH}, {2 * HALF_WIDTH, 2, 0.2f});
        box({0, 1, HALF_LENGTH}, {2 * HALF_WIDTH, 2, 0.2f});
        for (int i = 0; i < 6; ++i) {
            auto& pad = engine.CreateObject("pad");
            pad.GetTransform().LocalPosition = {-3.0f + 3.0f * (i % 3), 0.5f, -4.0f + 8.0f * (i / 3)};
            pad.AddComponent<CylinderCollider>(0.6f, 1.0f).SetMaterial(m);
        }
        std::mt19937 random(42);
        std::uniform_real_distribution<float> unit(0, 1);
        for (int i = 0; i < BALLS; ++i) {
            auto& o = engine.CreateObject("ball");
            o.GetTransform().LocalPosition = {-5 + 10 * (i % 6) / 5.0f, 0.4f, -8.5f + 17 * (i / 6) / 9.0f};
            o.AddComponent<SphereCollider>(0.4f).SetMaterial(m);
            auto& body = o.AddComponent<Rigidbody>();
            body.SetAngularDrag(0);
            if (moving) {
                float angle = unit(random) * 6.2832f;
                body.SetVelocity((10 + 30 * unit(random)) * Vec3(std::cos(angle), 0, std::sin(angle)));
            }
            balls.push_back(&body);
        }
        world->Step(0.02);
        if (!moving)
            for (auto* b : balls) b->Sleep();
        world->Step(0.02);
    }
};

void Step(benchmark::State& state, bool moving, double step) {
    Table table(moving);
    for (auto _ : state) table.world->Step(step);
    int awake = 0;
    for (auto* b : table.balls) awake += b->IsSleeping() ? 0 : 1;
    state.counters["awake"] = awake;
    state.counters["substeps"] = table.world->GetStats().LastSubsteps;
    state.counters["caught/step"] =
        static_cast<double>(table.world->GetStats().SweptCatches) / static_cast<double>(table.world->GetStats().Steps);
}

} // namespace

BENCHMARK_CAPTURE(Step, Moving_0_02s, true, 0.02)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Step, Moving_0_12s, true, 0.12)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Step, Resting_0_02s, false, 0.02)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Step, Resting_0_12s, false, 0.12)->Unit(benchmark::kMicrosecond);
