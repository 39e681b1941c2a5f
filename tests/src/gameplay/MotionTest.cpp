// Small motion behaviours on game time.
#include "gameplay/Flicker.h"
#include "gameplay/Movers.h"
#include "engine/core/Engine.h"

#include <gtest/gtest.h>

using namespace tambrell;

namespace {

class MotionTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine.RegisterScene(0, {"A", [](engine::Scene&) {}, {}});
        engine.LoadScene(0);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine.RunFrame();
    }
    static engine::EngineConfig Config() {
        engine::EngineConfig c;
        c.FixedFrameTime = 0.1;
        return c;
    }
    engine::Engine engine{Config()};
};

} // namespace

TEST_F(MotionTest, FlickerBlinksWholeCyclesThenCallsBackOnce) {
    auto& host = engine.CreateObject("host");
    auto& star = engine.CreateObject("star");
    auto& f = host.AddComponent<Flicker>();
    f.Objects.emplace_back(&star);
    int calls = 0;
    f.SetFlicker(1, [&] { ++calls; });
    EXPECT_FALSE(star.ActiveSelf());
    Frames(11); // 1.1 s: the third blink is still on
    EXPECT_EQ(calls, 0);
    Frames(2);  // 1.3 s: three blinks of 0.4 s are over
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(star.ActiveSelf());

    // No time: shown and called back at once.
    f.SetFlicker(0, [&] { ++calls; });
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(star.ActiveSelf());

    // Disabled mid-blink: shown, no callback.
    f.SetFlicker(1, [&] { ++calls; });
    Frames(1);
    f.SetEnabled(false);
    Frames(20);
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(star.ActiveSelf());
}

TEST_F(MotionTest, MoversArriveSnapAndStandStillWhenPaused) {
    auto& o = engine.CreateObject("o");
    auto& scale = o.AddComponent<TweenScale>();
    scale.Transform = engine::Ref<engine::SceneObject>(&o);
    scale.From = {0, 0, 0};
    scale.To = {1, 1, 1};
    scale.Speed = 10;
    scale.Play();
    Frames(3);
    EXPECT_FALSE(scale.IsPlaying());
    EXPECT_EQ(o.GetTransform().LocalScale, engine::Vec3(1, 1, 1));

    auto& a = engine.CreateObject("a");
    auto& b = engine.CreateObject("b");
    b.GetTransform().LocalPosition = {5, 0, 0};
    auto& mover = engine.CreateObject("m").AddComponent<TransformMover>();
    mover.Transform = engine::Ref<engine::SceneObject>(&a);
    mover.Target = engine::Ref<engine::SceneObject>(&b);
    mover.Source = engine::Ref<engine::SceneObject>(&a);
    mover.Speed = 10; // 1 unit per 0.1 s frame
    mover.MoveToTarget();
    engine.GetTime().SetTimeScale(0);
    Frames(5);
    EXPECT_FLOAT_EQ(a.GetTransform().Position().x, 0);
    engine.GetTime().SetTimeScale(1);
    Frames(3);
    EXPECT_NEAR(a.GetTransform().Position().x, 3, 1e-4);
    Frames(5);
    EXPECT_FALSE(mover.IsMoving());
    EXPECT_FLOAT_EQ(a.GetTransform().Position().x, 5);
}

TEST_F(MotionTest, ForwardInfiniteDriftsPerFixedStepAndWaitsForStartWhenAsked) {
    engine.GetTime().SetFixedDeltaTime(0.02);
    engine.BeginBuild();
    auto& o = engine.CreateObject("o");
    auto& f = o.AddComponent<ForwardInfinite>();
    f.Move = ForwardInfinite::Direction::Right;
    f.IsBackward = true;
    f.Speed = 2;
    f.UseStart = true;
    engine.EndBuild();
    Frames(5);
    EXPECT_FLOAT_EQ(o.GetTransform().Position().x, 0);
    f.StartMove();
    Frames(5); // 0.5 s in 25 steps at 2 u/s, backwards
    EXPECT_NEAR(o.GetTransform().Position().x, -1.0, 1e-3);
}
