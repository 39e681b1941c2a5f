// The table at fast-forward with the game's own components, and a whole stage
// played headless by the autoplay bot.
//
// FastForwardStep: 60 bouncy balls and 6 launchers (2 spinners, 2 fire, 2
// ice) in play at time scale 6, where one fixed step is 0.12 s of game time.
// One iteration runs frames until one fixed step has been taken (the update
// of every component, the step with its contacts and the score they make);
// balls that have come to rest are kicked again between iterations, so the
// table stays as busy as right after a shot. Target: under 2 ms.
//
// WholeStage: one attempt at a stage as the simulator plays it: a fresh game
// run, the bot from the stage's set-up to its end. Timed from the set-up to
// the end; "speedup" is game time over real time. Target: at least 500.
#include "TableFixture.h"
#include "app/lib/GameRun.h"
#include "engine/core/Log.h"
#include "engine/net/ScriptedHttpClient.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/services/AnalyticsService.h"
#include "engine/services/Device.h"
#include "gameplay/StageSettings.h"
#include "screens/GameScreen.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <random>
#include <unistd.h>

using namespace tambrell;

namespace {

constexpr int BALLS = 60;
constexpr int LAUNCHERS = 6;

void FastForwardStep(benchmark::State& state) {
    engine::Log::SetLevel(engine::LogLevel::Error);
    test::TableFixture table({.BouncyBalls = BALLS, .Launchers = LAUNCHERS, .WithScreen = true, .Seed = 7});
    // All six launchers out, every ball Metal to Diamond, a target never reached.
    table.Stage->SetStageSettings(10, 1000000, 12, 12, 12, 12, 12, 2, 2, 2, 3);
    table.Stage->_timeScaleNow = StageSettings::FAST_TIME_SCALE;
    auto& time = table.Engine().GetTime();
    time.SetTimeScale(StageSettings::FAST_TIME_SCALE);
    auto& world = engine::PhysicsWorld::Of(table.Engine());
    std::mt19937 random(42);
    std::uniform_real_distribution<float> unit(0, 1);
    auto kick = [&] {
        for (auto& ball : table.Bouncy) {
            if (ball.Body->Velocity().x * ball.Body->Velocity().x + ball.Body->Velocity().z * ball.Body->Velocity().z > 4)
                continue;
            float angle = unit(random) * 6.2832f;
            ball.Body->WakeUp();
            ball.Body->SetVelocity((10 + 30 * unit(random)) * engine::Vec3(std::cos(angle), 0, std::sin(angle)));
        }
    };
    kick();
    table.RunFrames(5);
    long long frames = 0, steps = 0, awake = 0;
    for (auto _ : state) {
        auto before = world.GetStats().Steps;
        while (world.GetStats().Steps == before) {
            table.RunFrames(1);
            ++frames;
        }
        steps += static_cast<long long>(world.GetStats().Steps - before);
        state.PauseTiming();
        for (auto& ball : table.Bouncy) awake += ball.Body->IsSleeping() ? 0 : 1;
        kick();
        state.ResumeTiming();
    }
    double n = static_cast<double>(state.iterations());
    state.counters["frames/iter"] = static_cast<double>(frames) / n;
    state.counters["steps/iter"] = static_cast<double>(steps) / n;
    state.counters["awake"] = static_cast<double>(awake) / n;
    state.counters["timeScale"] = time.TimeScale();
    state.counters["fixedStep"] = time.FixedDeltaTime();
}

BENCHMARK(FastForwardStep)->Unit(benchmark::kMillisecond);

} // namespace
