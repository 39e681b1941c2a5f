// Frame routines and async tasks: waits in game and real time, stopping by
// handle and with the owner, sub-routines, task failures.
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/routine/Task.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace engine;

namespace {

struct Host : Component {};

class RoutineTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine.RegisterScene(0, {"A", [](Scene&) {}, {}});
        engine.LoadScene(0);
        host = &engine.CreateObject("host").AddComponent<Host>();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine.RunFrame();
    }
    static EngineConfig TenthSecondFrames() {
        EngineConfig c;
        c.FixedFrameTime = 0.1;
        return c;
    }
    Engine engine{TenthSecondFrames()};
    Host* host = nullptr;
};

Routine CountFrames(int& n) {
    while (true) {
        ++n;
        co_await NextFrame{};
    }
}

Routine AfterGameSeconds(double s, bool& done) {
    co_await WaitSeconds{s};
    done = true;
}

Routine AfterRealSeconds(double s, bool& done) {
    co_await WaitRealSeconds{s};
    done = true;
}

} // namespace

TEST_F(RoutineTest, RunsAtOnceToFirstWaitThenOncePerFrame) {
    int n = 0;
    host->StartRoutine(CountFrames(n));
    EXPECT_EQ(n, 1);
    Frames(3);
    EXPECT_EQ(n, 4);
}

TEST_F(RoutineTest, GameTimeWaitsFollowTheTimeScale) {
    struct Case { double scale; int framesUntilDone; };
    // 1 s of game time at 0.1 s frames: 10 frames at scale 1, 2 at scale 6
    // (0.6 s per frame), never at scale 0.
    for (Case c : {Case{1, 10}, Case{6, 2}, Case{0, -1}}) {
        engine.GetTime().SetTimeScale(c.scale);
        bool done = false;
        host->StartRoutine(AfterGameSeconds(1.0, done));
        int frames = 0;
        while (!done && frames < 50) { engine.RunFrame(); ++frames; }
        if (c.framesUntilDone < 0) EXPECT_FALSE(done) << "scale " << c.scale;
        else EXPECT_EQ(frames, c.framesUntilDone) << "scale " << c.scale;
        host->StopAllRoutines();
    }
}

TEST_F(RoutineTest, RealTimeWaitsIgnoreThePause) {
    engine.GetTime().SetTimeScale(0);
    bool done = false;
    host->StartRoutine(AfterRealSeconds(0.5, done));
    // 0.5 s of real time at 0.1 s frames: the fifth frame, not the fourth.
    Frames(4);
    EXPECT_FALSE(done) << "ended a frame early";
    Frames(1);
    EXPECT_TRUE(done);
}

TEST_F(RoutineTest, StopsByHandleWhenDeactivatedAndWhenDestroyed) {
    int a = 0, b = 0, c = 0;
    auto ha = host->StartRoutine(CountFrames(a));
    host->StopRoutine(ha);
    host->StopRoutine(ha); // stale handle: nothing

    auto& other = engine.CreateObject("other").AddComponent<Host>();
    other.StartRoutine(CountFrames(b));
    auto& third = engine.CreateObject("third").AddComponent<Host>();
    third.StartRoutine(CountFrames(c));
    Frames(1);
    other.Owner().SetActive(false);
    engine.Destroy(&third.Owner());
    Frames(3);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
    EXPECT_EQ(c, 2);
    EXPECT_EQ(engine.Routines().Count(), 0u);
    // Reactivation does not bring a stopped routine back.
    other.Owner().SetActive(true);
    Frames(1);
    EXPECT_EQ(b, 2);
}

// A condition whose captures own memory (a vector, a shared pointer): the
// wait keeps them until it ends and frees them once.
TEST_F(RoutineTest, AConditionWithALargeCaptureIsKeptUntilTheWaitEndsAndFreedOnce) {
    auto token = std::make_shared<int>(7);
    std::weak_ptr<int> watch = token;
    int polls = 0;
    bool done = false;
    auto routine = [&](std::shared_ptr<int> held) -> Routine {
        std::vector<int> big(64, 1);
        auto ready = [&polls, big, held] { return ++polls >= 3 && big.size() == 64 && *held == 7; };
        co_await WaitUntil{ready};
        done = true;
    };
    host->StartRoutine(routine(std::move(token)));
    Frames(1);
    EXPECT_FALSE(done);
    EXPECT_FALSE(watch.expired()) << "the condition keeps its captures while it waits";
    Frames(4);
    EXPECT_TRUE(done);
    EXPECT_TRUE(watch.expired()) << "the captures go with the wait";
    bool ready = false;
    auto already = [&]() -> Routine {
        auto isTwo = [big = std::vector<int>(64, 2)] { return big[0] == 2; };
        co_await WaitUntil{isTwo};
        ready = true;
    };
    host->StartRoutine(already());
    EXPECT_TRUE(ready) << "a condition already true does not wait";

    // The form that this compiler frees twice is refused.
    auto owning = [big = std::vector<int>(1)] { return big.empty(); };
    static_assert(!std::is_constructible_v<WaitUntil, decltype(owning)&&>);
    static_assert(std::is_constructible_v<WaitUntil, decltype(owning)&>);
    static_assert(std::is_trivially_destructible_v<WaitUntil>);
}

TEST_F(RoutineTest, SubRoutinesUntilConditionsAndFailuresAreLogged) {
    std::vector<std::string> steps;
    bool flag = false;
    auto inner = [&]() -> Routine {
        steps.push_back("inner");
        co_await NextFrame{};
        steps.push_back("inner done");
    };
    auto outer = [&]() -> Routine {
        co_await inner();
        steps.push_back("outer after inner");
        co_await WaitUntil{[&] { return flag; }};
        steps.push_back("flag seen");
        throw std::runtime_error("boom");
    };
    LogCapture log;
    host->StartRoutine(outer());
    Frames(3);
    EXPECT_EQ(steps, (std::vector<std::string>{"inner", "inner done", "outer after inner"}));
    flag = true;
    Frames(1);
    EXPECT_EQ(steps.back(), "flag seen");
    EXPECT_EQ(log.Count(LogLevel::Error, "boom"), 1);
    EXPECT_EQ(engine.Routines().Count(), 0u);
}

TEST_F(RoutineTest, EndOfFrameAndFixedStepWaits) {
    std::vector<std::string> order;
    struct Probe : Component {
        std::vector<std::string>* Order;
        void OnLateUpdate() override { Order->push_back("late"); }
    };
    auto& p = engine.CreateObject("p").AddComponent<Probe>();
    p.Order = &order;
    engine.GetTime().SetFixedDeltaTime(0.05); // two fixed steps per 0.1 s frame
    int fixed = 0;
    auto r = [&]() -> Routine {
        co_await EndOfFrame{};
        order.push_back("end of frame");
        co_await WaitFixedStep{};
        ++fixed;
        co_await WaitFixedStep{};
        ++fixed;
    };
    host->StartRoutine(r());
    Frames(1);
    EXPECT_EQ(order, (std::vector<std::string>{"late", "end of frame"}));
    Frames(1);
    EXPECT_EQ(fixed, 2);
}

// --- tasks ---------------------------------------------------------------------------

namespace {

Task<int> Value(TaskCompletionSource<int>& src) { co_return co_await src.GetTask() * 2; }

Task<int> Fails() {
    throw std::runtime_error("nothing here");
    co_return 0;
}

Task<std::string> Propagates() {
    int v = co_await Fails();
    co_return std::to_string(v);
}

} // namespace

TEST_F(RoutineTest, TasksDeliverValuesAndPropagateFailures) {
    TaskCompletionSource<int> src;
    auto t = Value(src);
    EXPECT_FALSE(t.IsDone());
    src.SetResult(21);
    ASSERT_TRUE(t.IsDone());
    EXPECT_EQ(t.Result(), 42);

    auto p = Propagates();
    ASSERT_TRUE(p.IsFailed());
    EXPECT_EQ(p.ErrorMessage(), "nothing here");
    EXPECT_THROW(p.Result(), std::runtime_error);
}

TEST_F(RoutineTest, AFailureNobodyAwaitsIsLoggedOnce) {
    LogCapture log;
    { auto ignored = Fails(); }
    EXPECT_EQ(log.Count(LogLevel::Error, "nothing here"), 1);
    {
        auto seen = Fails();
        (void)seen.ErrorMessage();
    }
    EXPECT_EQ(log.Count(LogLevel::Error, "nothing here"), 1);
}

TEST_F(RoutineTest, RoutineAwaitingATaskResumesInTheFramePassAndNotAfterItStopped) {
    TaskCompletionSource<int> src;
    int got = 0;
    auto r = [&]() -> Routine { got = co_await src.GetTask(); };
    auto h = host->StartRoutine(r());
    Frames(1);
    src.SetResult(5);
    EXPECT_EQ(got, 0); // resumes on the routine pass, not inside SetResult
    Frames(1);
    EXPECT_EQ(got, 5);

    TaskCompletionSource<int> late;
    auto r2 = [&]() -> Routine { got = co_await late.GetTask(); };
    h = host->StartRoutine(r2());
    host->StopRoutine(h);
    late.SetResult(9);
    Frames(2);
    EXPECT_EQ(got, 5);
}

TEST_F(RoutineTest, PausedTimeTakesNoFixedStepsAndResumesWhereItWas) {
    int fixedHooks = 0, fixedSteps = 0;
    engine.AddFixedStepHook([&](double step) {
        ++fixedHooks;
        EXPECT_GT(step, 0);
    });
    struct Mover : Component {
        int* Steps;
        void OnFixedStep() override {
            ++*Steps;
            GetTransform().LocalPosition.x += static_cast<float>(1.0 / GetEngine().GetTime().DeltaTime());
        }
    };
    auto& m = engine.CreateObject("m").AddComponent<Mover>();
    m.Steps = &fixedSteps;
    engine.GetTime().SetFixedDeltaTime(0.02);
    Frames(1);
    int before = fixedHooks;
    EXPECT_GT(before, 0);

    // Paused the way the stage rules pause: scale 0 and a fixed step of 0.
    double saved = engine.GetTime().TimeScale();
    engine.GetTime().SetTimeScale(0);
    engine.GetTime().SetFixedDeltaTime(0 * 0.02);
    Frames(120);
    EXPECT_EQ(fixedHooks, before);
    EXPECT_TRUE(std::isfinite(m.GetTransform().LocalPosition.x));
    EXPECT_DOUBLE_EQ(engine.GetTime().LastPositiveFixedDeltaTime(), 0.02);

    engine.GetTime().SetTimeScale(saved);
    engine.GetTime().SetFixedDeltaTime(saved * 0.02);
    Frames(1);
    EXPECT_EQ(fixedHooks, before + 5); // 0.1 s of game time in 0.02 s steps
    EXPECT_EQ(fixedSteps, fixedHooks);
}
