// Animators on a headless engine with 1/16 s frames: a popup-like panel that
// opens and closes on an integer parameter, a pulse on a trigger, end
// callbacks, looping clips, and real-time animators under a paused game.
#include "engine/anim/Animator.h"
#include "engine/anim/Tweens.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/ui/Image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

using namespace engine;
using P = AnimationClip::Property;
using C = Animator::Condition;

namespace {

constexpr double FRAME = 1.0 / 16;

class AnimatorTest : public ::testing::Test {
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

    /// "Popup" with a "Panel" child (an image): Closed (hidden) by default,
    /// Open and Close clips of 0.5 s driven by "Event" (1 open, -1 closed),
    /// as the popups are.
    Animator& MakePopup(std::string name = "Popup") {
        auto& root = engine.CreateObject(std::move(name));
        auto& panel = root.CreateChild("Panel");
        image = &panel.AddComponent<Image>();
        auto closed = std::make_shared<AnimationClip>("Closed");
        closed->Add("Panel", P::Active, {{0, 0.0f}});
        auto open = std::make_shared<AnimationClip>("Open");
        open->Add("Panel", P::Active, {{0, 1.0f}})
            .Add("Panel", P::LocalScale, {{0, Vec3(0.8f)}, {0.5f, Vec3(1)}})
            .Add("Panel", P::Alpha, {{0.5f, 1.0f}, {0, 0.0f}});
        auto close = std::make_shared<AnimationClip>("Close");
        close->Add("Panel", P::Alpha, {{0, 1.0f}, {0.5f, 0.0f}}).Add("Panel", P::Active, {{0, 1.0f}, {0.5f, 0.0f}});
        auto& a = root.AddComponent<Animator>();
        a.AddState("Closed", closed).AddState("Open", open).AddState("Close", close);
        a.AddTransition({"", "Open", {C::Integer("Event", Animator::Compare::Equals, 1)}, false});
        a.AddTransition({"", "Close", {C::Integer("Event", Animator::Compare::Equals, -1)}, false});
        a.OnClipEnd("Open", [this] { ++synced; }).OnClipEnd("Close", [this] { ++synced; });
        return a;
    }

    Engine engine{Config()};
    Image* image = nullptr;
    int synced = 0;
};

} // namespace

TEST_F(AnimatorTest, IntegerParameterOpensAndClosesWithOneEndEventEach) {
    Animator& a = MakePopup();
    SceneObject& panel = *a.Owner().Find("Panel");
    Frames(1);
    EXPECT_EQ(a.CurrentState(), "Closed");
    EXPECT_FALSE(panel.ActiveSelf());

    a.SetInteger("Event", 1);
    Frames(4); // the transition frame counts: 0.25 s in
    EXPECT_EQ(a.CurrentState(), "Open");
    EXPECT_TRUE(panel.ActiveSelf());
    EXPECT_NEAR(image->Alpha(), 0.5f, 1e-5);
    EXPECT_NEAR(panel.GetTransform().LocalScale.x, 0.9f, 1e-5);
    Frames(3);
    EXPECT_EQ(synced, 0);
    Frames(1);
    EXPECT_EQ(synced, 1);
    EXPECT_FLOAT_EQ(image->Alpha(), 1);
    Frames(20);
    EXPECT_EQ(synced, 1) << "the parameter still holds, but an open popup is not reopened";
    EXPECT_EQ(a.CurrentState(), "Open");

    a.SetInteger("Event", -1);
    Frames(8);
    EXPECT_EQ(a.CurrentState(), "Close");
    EXPECT_EQ(synced, 2);
    EXPECT_FALSE(panel.ActiveSelf());
}

TEST_F(AnimatorTest, TriggerPlaysItsClipOnceThenTheStateMovesOn) {
    auto& o = engine.CreateObject("o");
    auto idle = std::make_shared<AnimationClip>("Idle");
    idle->Add("", P::LocalScale, {{0, Vec3(1)}});
    auto pulse = std::make_shared<AnimationClip>("Pulse");
    pulse->Add("", P::LocalScale, {{0, Vec3(1)}, {0.25f, Vec3(2)}, {0.5f, Vec3(1)}})
        .Add("", P::LocalEuler, {{0, Vec3(0)}, {0.5f, Vec3(0, 0, 90)}});
    auto& a = o.AddComponent<Animator>();
    int ends = 0;
    a.AddState("Idle", idle).AddState("Pulse", pulse);
    a.AddTransition({"Idle", "Pulse", {C::Trigger("Pulse")}, false});
    a.AddTransition({"Pulse", "Idle", {}, true});
    // The engine's first tween, made from an animation event, sets up the
    // tween runner in the middle of the late step.
    a.OnClipEnd("Pulse", [&] {
        ++ends;
        Tweens::MoveLocal(o, {3, 0, 0}, 0.25).Ease(Ease::Linear);
    });

    Frames(3);
    EXPECT_EQ(a.CurrentState(), "Idle");
    a.SetTrigger("Pulse");
    Frames(4);
    EXPECT_EQ(a.CurrentState(), "Pulse");
    EXPECT_FALSE(a.IsTriggerSet("Pulse")) << "a transition consumes its trigger";
    EXPECT_NEAR(o.GetTransform().LocalScale.x, 2, 1e-5);
    Vec3 x = o.GetTransform().LocalRotation * Vec3(1, 0, 0);
    EXPECT_NEAR(x.x, std::cos(glm::radians(45.0f)), 1e-4);
    Frames(4);
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(a.CurrentState(), "Pulse") << "the clip's end frame still shows it";
    Frames(1);
    EXPECT_EQ(a.CurrentState(), "Idle");
    Frames(20);
    EXPECT_EQ(ends, 1);
    EXPECT_FLOAT_EQ(o.GetTransform().LocalPosition.x, 3);

    // A trigger no transition takes waits; a reset one is gone.
    a.SetTrigger("Other");
    a.SetTrigger("Pulse");
    a.ResetTrigger("Pulse");
    Frames(2);
    EXPECT_EQ(a.CurrentState(), "Idle");
    EXPECT_TRUE(a.IsTriggerSet("Other"));
}

TEST_F(AnimatorTest, IntegerComparisonsChooseTheState) {
    auto& o = engine.CreateObject("o");
    auto clip = [](const char* name, float x) {
        auto c = std::make_shared<AnimationClip>(name);
        c->Add("", P::LocalPosition, {{0, Vec3(x, 0, 0)}});
        return c;
    };
    auto& a = o.AddComponent<Animator>();
    a.AddState("Mid", clip("Mid", 0)).AddState("High", clip("High", 1)).AddState("Low", clip("Low", -1));
    a.AddState("Other", clip("Other", 5));
    using Cmp = Animator::Compare;
    a.AddTransition({"", "High", {C::Integer("Power", Cmp::Greater, 2)}, false});
    a.AddTransition({"", "Low", {C::Integer("Power", Cmp::Less, 0)}, false});
    a.AddTransition({"", "Mid", {C::Integer("Power", Cmp::Greater, -1), C::Integer("Power", Cmp::Less, 3),
                                 C::Integer("Mode", Cmp::NotEquals, 7)}, false});
    a.AddTransition({"", "Other", {C::Integer("Mode", Cmp::Equals, 7)}, false});
    struct Case {
        int power, mode;
        const char* state;
    };
    const Case cases[] = {{2, 0, "Mid"}, {3, 0, "High"}, {0, 0, "Mid"}, {-1, 0, "Low"}, {1, 7, "Other"}, {5, 7, "High"}};
    for (auto& c : cases) {
        a.SetInteger("Power", c.power);
        a.SetInteger("Mode", c.mode);
        Frames(1);
        EXPECT_EQ(a.CurrentState(), c.state) << "Power " << c.power << ", Mode " << c.mode;
    }
    EXPECT_EQ(a.GetInteger("Unset"), 0);
    EXPECT_THROW(a.AddTransition({"", "Nowhere", {}, false}), std::invalid_argument);
    EXPECT_THROW(a.Play("Nowhere"), std::invalid_argument);
    EXPECT_THROW(a.AddState("High", clip("High", 2)), std::invalid_argument);
}

TEST_F(AnimatorTest, RealTimeAnimatorRunsWhileTheGameIsPaused) {
    Animator& real = MakePopup("RealPopup");
    real.Mode = Animator::UpdateMode::Real;
    Animator& game = MakePopup("GamePopup");
    Frames(1);
    engine.GetTime().SetTimeScale(0);
    real.SetInteger("Event", 1);
    game.SetInteger("Event", 1);
    Frames(8);
    EXPECT_EQ(synced, 1) << "only the real-time popup finished opening";
    EXPECT_EQ(real.CurrentState(), "Open");
    EXPECT_EQ(real.StateTime(), 0.5);
    EXPECT_EQ(game.CurrentState(), "Open");
    EXPECT_EQ(game.StateTime(), 0);
    engine.GetTime().SetTimeScale(6);
    Frames(2); // 0.75 s of game time
    EXPECT_EQ(synced, 2);
}

TEST_F(AnimatorTest, LoopingClipFiresEveryLoopAndCallbacksMayChangeState) {
    auto& o = engine.CreateObject("o");
    auto spin = std::make_shared<AnimationClip>("Spin", true);
    spin->Add("", P::LocalRotation, {{0, Quat(1, 0, 0, 0)}, {0.25f, glm::angleAxis(glm::radians(90.0f), Vec3(0, 0, 1))}});
    auto rest = std::make_shared<AnimationClip>("Rest");
    rest->Add("", P::LocalScale, {{0, Vec3(0.5f)}});
    auto& a = o.AddComponent<Animator>();
    a.AddState("Spin", spin).AddState("Rest", rest);
    int loops = 0;
    a.OnClipEnd("Spin", [&] {
        if (++loops == 6) a.Play("Rest");
    });
    Frames(16); // 1 s: made before the first frame, it counts from that one
    EXPECT_EQ(loops, 4);
    EXPECT_EQ(a.EndCount(), 4);
    Frames(2); // at 1.125 s the spin is halfway through its fifth turn
    Vec3 x = o.GetTransform().LocalRotation * Vec3(1, 0, 0);
    EXPECT_NEAR(x.x, std::cos(glm::radians(45.0f)), 1e-4);
    Frames(6);
    EXPECT_EQ(loops, 6);
    EXPECT_EQ(a.CurrentState(), "Rest");
    EXPECT_EQ(o.GetTransform().LocalScale, Vec3(0.5f)) << "Play applies the new pose at once";
}

// The frame advances the animators, then the tweens, whichever of the two a
// game uses first: a tween on a value an animator also drives has the last
// word in every frame.
TEST_F(AnimatorTest, TweensAdvanceAfterAnimatorsWhicheverWasUsedFirst) {
    auto& o = engine.CreateObject("o");
    auto& panel = o.CreateChild("Panel").AddComponent<Image>();
    Tweens::Value(engine, 0.25f, 0.25f, 10.0, [&panel](float v) { panel.SetAlpha(v); }); // first use: a tween
    auto full = std::make_shared<AnimationClip>("Full");
    full->Add("Panel", P::Alpha, {{0, 1.0f}, {10.0f, 1.0f}});
    o.AddComponent<Animator>().AddState("Full", full);
    for (int frame = 0; frame < 3; ++frame) {
        engine.RunFrame();
        EXPECT_FLOAT_EQ(panel.Alpha(), 0.25f) << "frame " << frame;
    }
}

TEST_F(AnimatorTest, MissingTargetsAreReportedAndSkipped) {
    LogCapture log;
    auto& o = engine.CreateObject("o");
    auto clip = std::make_shared<AnimationClip>("Show");
    clip->Add("Gone/Away", P::LocalPosition, {{0, Vec3(0)}, {1, Vec3(1)}}).Add("", P::Alpha, {{0, 0.0f}});
    auto& a = o.AddComponent<Animator>();
    a.AddState("Show", clip);
    Frames(5);
    EXPECT_TRUE(log.Contains("clip 'Show' animates 'Gone/Away', which is not there")) << log.All();
    EXPECT_TRUE(log.Contains("which has no image or label")) << log.All();
    EXPECT_THROW(AnimationClip("Bad").Add("x", P::Alpha, {}), std::invalid_argument);
    EXPECT_THROW(AnimationClip("Bad").Add("x", P::Alpha, {{-1, 0.0f}}), std::invalid_argument);
}

// A clip that does not loop holds its last pose: the pose is put back every
// frame over whatever moved the object meanwhile, and a new state takes over
// from it.
TEST_F(AnimatorTest, AHeldPoseIsPutBackEachFrameUntilTheStateChanges) {
    auto& o = engine.CreateObject("o");
    auto grow = std::make_shared<AnimationClip>("Grow");
    grow->Add("", P::LocalScale, {{0, Vec3(1)}, {0.25f, Vec3(2)}})
        .Add("", P::LocalEuler, {{0, Vec3(0)}, {0.25f, Vec3(0, 90, 0)}});
    grow->SetLength(0.5f); // holds a while before its end
    auto shrink = std::make_shared<AnimationClip>("Shrink");
    shrink->Add("", P::LocalScale, {{0, Vec3(2)}, {0.25f, Vec3(0.5f)}});
    auto& a = o.AddComponent<Animator>();
    a.AddState("Grow", grow).AddState("Shrink", shrink);
    a.AddTransition({"Grow", "Shrink", {C::Trigger("shrink")}, false});
    auto& t = o.GetTransform();
    Frames(12);
    EXPECT_EQ(a.EndCount(), 1);
    EXPECT_EQ(t.LocalScale, Vec3(2));
    EXPECT_EQ(t.LocalRotation, Quat(glm::radians(Vec3(0, 90, 0))));
    for (int i = 0; i < 2; ++i) {
        t.LocalScale = Vec3(5);
        t.LocalRotation = Quat(1, 0, 0, 0);
        Frames(1);
        EXPECT_EQ(t.LocalScale, Vec3(2));
        EXPECT_EQ(t.LocalRotation, Quat(glm::radians(Vec3(0, 90, 0))));
    }
    a.SetTrigger("shrink");
    Frames(1);
    EXPECT_EQ(a.CurrentState(), "Shrink");
    EXPECT_LT(t.LocalScale.x, 2.0f);
    Frames(6);
    EXPECT_EQ(t.LocalScale, Vec3(0.5f));
    a.Play("Grow");
    EXPECT_EQ(t.LocalScale, Vec3(1));
}

namespace {

/// Turns its object back on from its disable hook, once: the components
/// after it are then disabled on an object that is on.
struct BackOnDisable : Component {
    bool Armed = true;
    void OnDisable() override {
        if (std::exchange(Armed, false)) Owner().SetActive(true);
    }
};

} // namespace

// The runner passes over animators that are off without looking at them:
// those that go off and come back, those destroyed (the runner's list is
// squeezed), and one disabled on an object that is still on must all keep
// the order in which they were made.
TEST_F(AnimatorTest, AnimatorsThatGoOffAndComeBackKeepTheirOrder) {
    constexpr int N = 40;
    auto loop = std::make_shared<AnimationClip>("Loop", true);
    loop->Add("", P::LocalPosition, {{0, Vec3(0)}, {0.25f, Vec3(1)}}); // four frames a loop
    std::vector<int> ends;
    std::vector<Animator*> all;
    for (int i = 0; i < N; ++i) {
        auto& o = engine.CreateObject("o" + std::to_string(i));
        if (i == 8) o.AddComponent<BackOnDisable>();
        auto& a = o.AddComponent<Animator>();
        a.AddState("Loop", loop).OnClipEnd("Loop", [&ends, i] { ends.push_back(i); });
        all.push_back(&a);
    }
    auto expect = [&](std::vector<int> want) {
        ends.clear();
        Frames(4);
        EXPECT_EQ(ends, want);
    };
    Frames(1); // the first frame counts no time
    std::vector<int> every;
    for (int i = 0; i < N; ++i) every.push_back(i);
    expect(every);

    all[5]->Owner().SetActive(false);
    all[6]->Owner().SetActive(false);
    all[7]->SetEnabled(false);
    all[8]->Owner().SetActive(false); // comes straight back on
    EXPECT_TRUE(all[8]->IsActiveAndEnabled());
    for (int i = 20; i < N; ++i) engine.Destroy(&all[i]->Owner());
    double held = all[5]->StateTime();
    std::vector<int> some;
    for (int i = 0; i < 20; ++i)
        if (i < 5 || i > 7) some.push_back(i);
    expect(some);
    EXPECT_EQ(all[5]->StateTime(), held);

    // Back on, each at the time it had (so not in step with the rest).
    all[5]->Owner().SetActive(true);
    all[7]->SetEnabled(true);
    ends.clear();
    Frames(4);
    std::sort(ends.begin(), ends.end());
    std::vector<int> back;
    for (int i = 0; i < 20; ++i)
        if (i != 6) back.push_back(i);
    EXPECT_EQ(ends, back);
}
