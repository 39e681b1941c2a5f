// The table at fast-forward with the game's own components, and a whole stage
// played headless by the autoplay bot.
//
// FastForwardStep: 60 (or 120) bouncy balls and 6 launchers (2 spinners, 2
// fire, 2 ice) in play at time scale 6, where one fixed step is 0.12 s of
// game time.
// One iteration runs frames until one fixed step has been taken (the update
// of every component, the step with its contacts and the score they make);
// balls that have come to rest are kicked again between iterations, so the
// table stays as busy as right after a shot. Targets: 1 ms with 60 balls, 2 ms
// with 120. closedForm:0 gives the sphere-box and sphere-cylinder contacts
// to Bullet's general convex path (the physics world's switch; the game
// solves them in closed form), to show what the closed form saves.
//
// FastForwardPoses: the 60- and 120-ball tables for a fixed 200 steps; "poses" is a
// checksum of every ball's position, velocity and spin at the end, the same
// before and after a change made for speed alone.
//
// WholeStage: one attempt at a stage as the simulator plays it: a fresh game
// run, the bot from the stage's set-up to its end. Timed from the set-up to
// the end; "speedup" is game time over real time. Targets: at least 1 000
// at 1/30 s frames, at least 700 at 1/60 s.
#include "TableFixture.h"
#include "app/lib/BotRun.h"
#include "app/lib/GameRun.h"
#include "engine/core/Log.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "gameplay/StageSettings.h"
#include "screens/GameScreen.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <random>
#include <unistd.h>

using namespace tambrell;

namespace {

constexpr int LAUNCHERS = 6;

void FastForwardStep(benchmark::State& state) {
    engine::Log::SetLevel(engine::LogLevel::Error);
    int balls = static_cast<int>(state.range(0));
    test::TableFixture table({.BouncyBalls = balls, .Launchers = LAUNCHERS, .WithScreen = true, .Seed = 7});
    // All six launchers out, every ball Metal to Diamond, a target never reached.
    table.Stage->SetStageSettings(10, 1000000, 12, 12, 12, 12, 12, 2, 2, 2, 3);
    table.Stage->_timeScaleNow = StageSettings::FAST_TIME_SCALE;
    auto& time = table.Engine().GetTime();
    time.SetTimeScale(StageSettings::FAST_TIME_SCALE);
    auto& world = engine::PhysicsWorld::Of(table.Engine());
    world.SetClosedFormSphereContacts(state.range(1) != 0);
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

BENCHMARK(FastForwardStep)
    ->ArgsProduct({{60, 120}, {0, 1}})
    ->ArgNames({"balls", "closedForm"})
    ->Unit(benchmark::kMillisecond);

/// The same tables for a fixed 200 steps, kicked the same way, with a checksum
/// of every ball's position, velocity and spin bits at the end (and the
/// table's own score and collision count, in counters). A change made for
/// speed alone must leave "poses" as it was, bit for bit.
void FastForwardPoses(benchmark::State& state) {
    engine::Log::SetLevel(engine::LogLevel::Error);
    int balls = static_cast<int>(state.range(0));
    test::TableFixture table({.BouncyBalls = balls, .Launchers = LAUNCHERS, .WithScreen = true, .Seed = 7});
    table.Stage->SetStageSettings(10, 1000000, 12, 12, 12, 12, 12, 2, 2, 2, 3);
    table.Stage->_timeScaleNow = StageSettings::FAST_TIME_SCALE;
    table.Engine().GetTime().SetTimeScale(StageSettings::FAST_TIME_SCALE);
    auto& world = engine::PhysicsWorld::Of(table.Engine());
    std::mt19937 random(42);
    std::uniform_real_distribution<float> unit(0, 1);
    std::uint32_t hash = 2166136261u;
    auto mix = [&](engine::Vec3 v) {
        for (int i = 0; i < 3; ++i) {
            std::uint32_t bits;
            std::memcpy(&bits, &v[i], sizeof bits);
            hash = (hash ^ bits) * 16777619u;
        }
    };
    for (auto _ : state) {
        for (int step = 0; step < 200; ++step) {
            if (step % 10 == 0)
                for (auto& ball : table.Bouncy) {
                    engine::Vec3 v = ball.Body->Velocity();
                    if (v.x * v.x + v.z * v.z > 4) continue;
                    float angle = unit(random) * 6.2832f;
                    ball.Body->WakeUp();
                    ball.Body->SetVelocity((10 + 30 * unit(random)) * engine::Vec3(std::cos(angle), 0, std::sin(angle)));
                }
            auto before = world.GetStats().Steps;
            while (world.GetStats().Steps == before) table.RunFrames(1);
        }
        for (auto& ball : table.Bouncy) {
            mix(ball.Body->Position());
            mix(ball.Body->Velocity());
            mix(ball.Body->AngularVelocity());
        }
    }
    state.counters["poses"] = static_cast<double>(hash);
    state.counters["catches"] = static_cast<double>(world.GetStats().SweptCatches);
    state.counters["escaped"] = static_cast<double>(table.Stage->BallsEscaped);
}

BENCHMARK(FastForwardPoses)->Arg(60)->Arg(120)->ArgName("balls")->Iterations(1)->Unit(benchmark::kMillisecond);

/// One attempt at stage `state.range(0)` with frames of `state.range(1)`
/// milliseconds, closed-form sphere contacts when `state.range(2)` is 1; the
/// iteration time is the stage alone (set-up to end), not the boot.
void WholeStage(benchmark::State& state) {
    engine::Log::SetLevel(engine::LogLevel::Error);
    int stage = static_cast<int>(state.range(0));
    double dt = static_cast<double>(state.range(1)) / 1000.0;
    double gameSeconds = 0, realSeconds = 0, frames = 0;
    std::uint64_t seed = 1;
    for (auto _ : state) {
        std::string folder = (std::filesystem::temp_directory_path() / "tambrell-bench-XXXXXX").string();
        if (!mkdtemp(folder.data())) {
            state.SkipWithError("no temporary folder");
            return;
        }
        RunOptions o = BotRunOptions(folder, stage, 0.5f, dt, seed++);
        GameRun run(o);
        run.Start();
        engine::PhysicsWorld::Of(run.Engine()).SetClosedFormSphereContacts(state.range(2) != 0);
        auto& time = run.Engine().GetTime();
        auto setUp = [&] {
            auto* screen = GameScreen::Current();
            auto* rules = screen ? screen->StageSettings.Get() : nullptr;
            return rules && rules->Stage.MaxScore > 0 && !rules->_isGotoMenu &&
                   static_cast<int>(rules->_stageNow) == stage;
        };
        auto ended = [] {
            auto* screen = GameScreen::Current();
            return screen && screen->StagesWon() + screen->StagesLost() > 0;
        };
        while (!setUp() && time.GameTime() < 300) run.Frame();
        if (!setUp()) {
            state.SkipWithError("the stage was not set up");
            return;
        }
        double start = time.GameTime();
        long long startFrame = static_cast<long long>(time.FrameCount());
        auto began = std::chrono::steady_clock::now();
        while (!ended() && time.GameTime() - start < 1800) run.Frame();
        double real = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        state.SetIterationTime(real);
        realSeconds += real;
        gameSeconds += time.GameTime() - start;
        frames += static_cast<double>(static_cast<long long>(time.FrameCount()) - startFrame);
        run.Engine().Shutdown();
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    double n = static_cast<double>(state.iterations());
    state.counters["gameSeconds"] = gameSeconds / n;
    state.counters["frames"] = frames / n;
    state.counters["speedup"] = realSeconds > 0 ? gameSeconds / realSeconds : 0;
}

BENCHMARK(WholeStage)
    ->ArgsProduct({{1, 50, 100}, {17, 33, 100}, {0, 1}})
    ->ArgNames({"stage", "dtMs", "closedForm"})
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

} // namespace
