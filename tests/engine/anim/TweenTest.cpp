// Tweens on a headless engine with 1/16 s frames (exact in binary, so sums
// of frames land on whole seconds): timing on both clocks at
// every time scale the game uses, delay, loops, completion once, and stopping
// with their owner or target without touching a dead object.
#include "engine/anim/Tweens.h"
#include "engine/core/Engine.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace engine;

namespace {

constexpr double FRAME = 1.0 / 16;

class TweenTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine.RegisterScene(0, {"A", [](Scene&) {}, {}});
        engine.LoadScene(0);
        engine.GetTime().SetFixedDeltaTime(0);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine.RunFrame();
    }
    static EngineConfig Config() {
        EngineConfig c;
        c.FixedFrameTime = FRAME;
        return c;
    }
    Engine engine{Config()};
};

/// Starts a tween from its first update, as game code does.
class Starter : public Component {
public:
    std::function<void(Starter&)> Do;

protected:
    void OnUpdate() override {
        if (Do) Do(*this);
        Do = nullptr;
    }
};

class Holder : public Component {};

} // namespace

TEST_F(TweenTest, MoveFollowsItsClockAtEveryTimeScale) {
    struct Case {
        double scale;
        bool real;
        int halfwayFrames; // frames to x = 5 (-1: never moves)
        int doneFrames;    // frames to the end (-1: never)
    };
    const Case cases[] = {
        {1, false, 8, 16}, {6, false, -1, 3}, {0, false, -1, -1}, {0, true, 8, 16}, {6, true, 8, 16},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "scale " << c.scale << (c.real ? " real time" : " game time"));
        auto& o = engine.CreateObject("o");
        int completed = 0;
        engine.GetTime().SetTimeScale(c.scale);
        Tweens::Move(o, {10, 0, 0}, 1.0).Ease(Ease::Linear).RealTime(c.real).OnComplete([&] { ++completed; });
        if (c.halfwayFrames > 0) {
            Frames(c.halfwayFrames);
            EXPECT_NEAR(o.GetTransform().Position().x, 5, 1e-4);
            Frames(c.doneFrames - c.halfwayFrames - 1);
            EXPECT_EQ(completed, 0);
            Frames(1);
        } else if (c.doneFrames > 0) {
            Frames(c.doneFrames - 1);
            EXPECT_EQ(completed, 0);
            EXPECT_NEAR(o.GetTransform().Position().x, 7.5, 1e-4); // 2 frames of 0.375 s
            Frames(1);
        } else {
            Frames(100);
            EXPECT_EQ(o.GetTransform().Position().x, 0);
            EXPECT_EQ(completed, 0);
            TweenRunner::Of(engine).KillEverything();
            engine.Destroy(&o);
            Frames(1);
            continue;
        }
        EXPECT_EQ(completed, 1);
        EXPECT_FLOAT_EQ(o.GetTransform().Position().x, 10);
        Frames(30);
        EXPECT_EQ(completed, 1) << "a completion runs once";
        EXPECT_EQ(TweenRunner::Of(engine).Count(), 0u);
        engine.Destroy(&o);
        Frames(1);
    }
}

TEST_F(TweenTest, TimeCountsFromTheFrameAfterCreationAndDelayTakesTheStartLate) {
    auto& o = engine.CreateObject("o");
    auto& s = o.AddComponent<Starter>();
    int completed = 0;
    TweenHandle handle;
    s.Do = [&](Starter&) {
        handle = Tweens::MoveLocal(o, {10, 0, 0}, 1.0).Ease(Ease::Linear).Delay(0.5).OnComplete([&] { ++completed; });
    };
    Frames(1); // made in this frame's update: no time yet
    EXPECT_EQ(handle.Get()->Elapsed(), 0);
    Frames(4);
    EXPECT_FALSE(handle.HasStarted());
    o.GetTransform().LocalPosition = {4, 0, 0}; // moved during the delay
    Frames(4);                                  // 0.5 s: the delay is over
    EXPECT_TRUE(handle.HasStarted());
    EXPECT_FLOAT_EQ(o.GetTransform().LocalPosition.x, 4) << "the start is read when the delay ends";
    Frames(8);
    EXPECT_NEAR(o.GetTransform().LocalPosition.x, 7, 1e-4);
    Frames(7);
    EXPECT_EQ(completed, 0);
    Frames(1);
    EXPECT_EQ(completed, 1);
    EXPECT_FALSE(handle.IsActive());
    handle.Ease(Ease::InBack).Kill(); // a finished handle is harmless
}

TEST_F(TweenTest, EachPropertyReachesItsEnd) {
    auto& parent = engine.CreateObject("parent");
    parent.GetTransform().LocalPosition = {100, 0, 0};
    auto& child = parent.CreateChild("child");
    auto& mover = engine.CreateObject("mover");
    auto& image = engine.CreateObject("image").AddComponent<Image>();
    auto& label = engine.CreateObject("label").AddComponent<Label>();
    Tweens::Move(child, {0, 5, 0}, 1.0).Ease(Ease::OutBack);
    Tweens::MoveLocal(mover, {1, 2, 3}, 1.0);
    Tweens::Scale(mover, {2, 2, 2}, 1.0).Ease(Ease::OutElastic);
    Tweens::RotateLocal(child, Vec3{0, 0, 90}, 1.0).Ease(Ease::InOutSine);
    Tweens::Fade(image, 0.25f, 1.0).From(1.0f);
    Tweens::Fade(label, 0, 1.0).Ease(Ease::Linear);
    Frames(8);
    EXPECT_NEAR(label.color.a, 0.5f, 1e-4);
    Frames(8);
    Vec3 world = child.GetTransform().Position();
    EXPECT_NEAR(world.x, 0, 1e-4);
    EXPECT_NEAR(world.y, 5, 1e-4);
    EXPECT_NEAR(child.GetTransform().LocalPosition.x, -100, 1e-3);
    EXPECT_EQ(mover.GetTransform().LocalPosition, Vec3(1, 2, 3));
    EXPECT_EQ(mover.GetTransform().LocalScale, Vec3(2, 2, 2));
    Vec3 x = child.GetTransform().LocalRotation * Vec3(1, 0, 0);
    EXPECT_NEAR(x.x, 0, 1e-5);
    EXPECT_NEAR(x.y, 1, 1e-5);
    EXPECT_FLOAT_EQ(image.Alpha(), 0.25f);
    EXPECT_FLOAT_EQ(label.color.a, 0);
}

TEST_F(TweenTest, LoopsRestartOrYoyoAndCompleteOnceAtTheEnd) {
    struct Case {
        int loops;
        Tween::LoopMode mode;
        std::vector<std::pair<int, float>> samples; // frame count so far -> value
        float end;
        int endFrame;
    };
    const Case cases[] = {
        {2, Tween::LoopMode::Restart, {{4, 0.25f}, {20, 0.25f}}, 1, 32},
        {3, Tween::LoopMode::Yoyo, {{4, 0.25f}, {20, 0.75f}, {36, 0.25f}}, 1, 48},
        {2, Tween::LoopMode::Yoyo, {{24, 0.5f}}, 0, 32},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.loops << " loops, mode " << static_cast<int>(c.mode));
        auto& h = engine.CreateObject("h").AddComponent<Holder>();
        float value = -1;
        int completed = 0;
        Tweens::Value(h, 0, 1, 1.0, [&](float v) { value = v; })
            .Ease(Ease::Linear)
            .Loops(c.loops, c.mode)
            .OnComplete([&] { ++completed; });
        int frame = 0;
        for (auto& [at, expected] : c.samples) {
            Frames(at - frame);
            frame = at;
            EXPECT_NEAR(value, expected, 1e-4) << "after " << at << " frames";
        }
        Frames(c.endFrame - 1 - frame);
        EXPECT_EQ(completed, 0);
        Frames(1);
        EXPECT_EQ(completed, 1);
        EXPECT_FLOAT_EQ(value, c.end);
        Frames(50);
        EXPECT_EQ(completed, 1);
        engine.Destroy(&h.Owner());
        Frames(1);
    }
}

TEST_F(TweenTest, CompletionMayChainTheNextTween) {
    // Out past the target, then back, as a reel that overshoots its stop.
    auto& h = engine.CreateObject("h").AddComponent<Holder>();
    float y = 0;
    int done = 0;
    Tweens::Value(h, 0, -12, 1.0, [&](float v) { y = v; }).Ease(Ease::OutQuad).OnComplete([&] {
        Tweens::Value(h, -12, -10, 0.5, [&](float v) { y = v; }).Ease(Ease::OutExpo).OnComplete([&] { ++done; });
    });
    Frames(16);
    EXPECT_FLOAT_EQ(y, -12);
    Frames(7);
    EXPECT_EQ(done, 0);
    Frames(1);
    EXPECT_EQ(done, 1);
    EXPECT_FLOAT_EQ(y, -10);
}

TEST_F(TweenTest, KilledOrOrphanedTweensStopWithoutTheirCallback) {
    auto& a = engine.CreateObject("a");
    auto& b = engine.CreateObject("b");
    auto& owner = engine.CreateObject("owner").AddComponent<Holder>();
    auto& keep = engine.CreateObject("keep").AddComponent<Holder>();
    int callbacks = 0;
    int ownerSets = 0, keepSets = 0;
    auto count = [&] { ++callbacks; };
    Tweens::Move(a, {1, 0, 0}, 1.0).OnComplete(count);
    Tweens::Scale(a, {3, 3, 3}, 1.0).OnComplete(count);
    Tweens::Move(b, {1, 0, 0}, 1.0).OnComplete(count);
    Tweens::Value(owner, 0, 1, 1.0, [&](float) { ++ownerSets; }).OnComplete(count);
    // Owned by a component, animating another object: the owner's kill stops it.
    Tweens::Scale(b, {2, 2, 2}, 1.0).SetOwner(owner).OnComplete(count);
    auto kept = Tweens::Value(keep, 0, 1, 1.0, [&](float) { ++keepSets; });
    Frames(2);

    EXPECT_EQ(Tweens::KillAll(a), 2);
    EXPECT_EQ(Tweens::KillAll(owner), 2);
    int setsAtKill = ownerSets;
    Vec3 aAtKill = a.GetTransform().LocalPosition;
    engine.Destroy(&b);        // its move ends silently
    engine.Destroy(&keep.Owner()); // and so does a value tween whose owner goes
    Frames(30);
    EXPECT_EQ(callbacks, 0);
    EXPECT_EQ(ownerSets, setsAtKill);
    EXPECT_EQ(a.GetTransform().LocalPosition, aAtKill);
    EXPECT_NE(aAtKill, Vec3(0, 0, 0)) << "it had moved before the kill";
    EXPECT_FALSE(kept.IsActive());
    EXPECT_GT(keepSets, 0);
    EXPECT_EQ(TweenRunner::Of(engine).Count(), 0u);

    // Killing with completion runs the callback once, at the end value.
    auto& c = engine.CreateObject("c");
    Tweens::MoveLocal(c, {0, 8, 0}, 5.0).OnComplete(count);
    Frames(1);
    EXPECT_EQ(Tweens::KillAll(c, true), 1);
    EXPECT_EQ(callbacks, 1);
    EXPECT_EQ(c.GetTransform().LocalPosition.y, 8);
    Frames(200);
    EXPECT_EQ(callbacks, 1);
}
