// The input relays: circles drawn with the mouse on a 1080 x 1920 screen, a
// touch landing on an interface element, an object's contacts forwarded (or
// refused on a trigger volume), and the developer aim tool's relative drag.
#include "gameplay/Relays.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/UiBuilder.h"

#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

using namespace tambrell;
using engine::Vec2;
using engine::Vec3;

namespace {

class RelaysTest : public ::testing::Test {
protected:
    RelaysTest() {
        engine::EngineConfig config;
        config.WindowWidth = 1080;
        config.WindowHeight = 1920;
        engine = std::make_unique<engine::Engine>(config);
        engine->RegisterScene(0, {"Relays", [](engine::Scene&) {}, {}});
        engine->LoadScene(0);
    }

    /// Holds the mouse at `p` for one frame, then asks the detector.
    bool DrawTo(CircleGestureDetector& detector, Vec2 p, bool press = false) {
        if (press) engine->GetInput().PointerDown(p);
        else engine->GetInput().PointerMove(p);
        engine->RunFrame();
        return detector.IsGestureDone();
    }

    /// Draws `turns` revolutions of a circle about the screen's centre, 64
    /// samples a revolution, starting with a press; counts true answers.
    int DrawCircle(CircleGestureDetector& detector, float radius, float turns, bool press = true) {
        int done = 0;
        int samples = static_cast<int>(64 * turns);
        for (int i = 0; i <= samples; ++i) {
            float a = 2 * std::numbers::pi_v<float> * static_cast<float>(i) / 64;
            Vec2 p{540 + radius * std::cos(a), 960 + radius * std::sin(a)};
            if (DrawTo(detector, p, press && i == 0)) ++done;
        }
        return done;
    }

    std::unique_ptr<engine::Engine> engine;
};

TEST_F(RelaysTest, ACircleNeedsAPathOverAQuarterOfWidthPlusHeightThatClosesOnItself) {
    // 1080 + 1920 = 3000: longer than 750 px, closing within 375 px.
    struct Case {
        float radius;
        int circles; // after one revolution
    } cases[] = {
        {110, 0}, // 691 px round: too short
        {130, 1}, // 817 px round
        {300, 1},
    };
    for (const auto& c : cases) {
        auto& detector = engine->CreateObject("Gesture").AddComponent<CircleGestureDetector>();
        EXPECT_EQ(DrawCircle(detector, c.radius, 1), 0) << c.radius;
        EXPECT_EQ(detector.GestureCount(), c.circles) << c.radius;
        engine->GetInput().PointerUp({540, 960});
        engine->RunFrame();
        detector.IsGestureDone();
        EXPECT_EQ(detector.GestureCount(), 0) << "releasing the button starts over; radius " << c.radius;
    }

    // A long straight stroke never closes.
    auto& line = engine->CreateObject("Line").AddComponent<CircleGestureDetector>();
    for (int i = 0; i < 80; ++i) DrawTo(line, {100, 100 + 20.0f * static_cast<float>(i)}, i == 0);
    EXPECT_EQ(line.GestureCount(), 0);
}

TEST_F(RelaysTest, TheGestureIsDoneAtTheSecondCircleAndAZigZagStartsTheCountOver) {
    auto& detector = engine->CreateObject("Gesture").AddComponent<CircleGestureDetector>();
    ASSERT_EQ(detector.NumOfCircleToShow, 2);
    EXPECT_EQ(DrawCircle(detector, 300, 1), 0);
    ASSERT_EQ(detector.GestureCount(), 1);
    // Going on round: the second circle completes the gesture.
    int done = 0;
    for (int i = 65; i <= 64 * 3 && done == 0; ++i) {
        float a = 2 * std::numbers::pi_v<float> * static_cast<float>(i) / 64;
        if (DrawTo(detector, {540 + 300 * std::cos(a), 960 + 300 * std::sin(a)})) ++done;
    }
    EXPECT_EQ(done, 1);
    EXPECT_EQ(detector.GestureCount(), 2);

    // Start again: one circle, then a stroke that doubles back.
    engine->GetInput().PointerUp({540, 960});
    engine->RunFrame();
    detector.IsGestureDone();
    DrawCircle(detector, 300, 1);
    ASSERT_EQ(detector.GestureCount(), 1);
    for (int i = 0; i < 14; ++i) {
        Vec2 p{200.0f + 30.0f * static_cast<float>(i), i % 2 == 0 ? 200.0f : 260.0f};
        if (i >= 7) p.x = 200.0f + 30.0f * static_cast<float>(14 - i); // back the way it came
        DrawTo(detector, p);
    }
    EXPECT_EQ(detector.GestureCount(), 0);
}

TEST_F(RelaysTest, TouchDetectorFiresForEachTouchInItsPhasesThatLandsOnItsOwnElement) {
    auto& canvas = engine->CreateObject("Canvas");
    canvas.AddComponent<engine::Canvas>();
    auto target = engine::ui::Build(canvas).Panel("Target");
    target.Fixed({0, 0}, {400, 400}, {100, 100}).Pivot({0, 0}); // 100..500 px both ways
    int fired = 0;
    auto& detector = target.Object().AddComponent<TouchDetector>();
    detector.Events = [&fired] { ++fired; };
    // A panel drawn over part of it: the detector looks at every element
    // under the touch, not only the topmost.
    engine::ui::Build(canvas).Panel("Cover").Fixed({0, 0}, {100, 100}, {100, 100}).Pivot({0, 0});
    engine::EventSystem::For(*engine);
    engine->RunFrame();

    struct Step {
        const char* what;
        int kind; // 0 press, 1 move, 2 release
        Vec2 at;
        int firedAfter;
    } steps[] = {
        {"press outside", 0, {700, 700}, 0}, {"release", 2, {700, 700}, 0},
        {"press on it", 0, {300, 300}, 1},   {"move on it (not a phase it counts)", 1, {320, 320}, 1},
        {"release", 2, {320, 320}, 1},       {"press under the cover", 0, {150, 150}, 2},
        {"release", 2, {150, 150}, 2},
    };
    for (const auto& s : steps) {
        auto& input = engine->GetInput();
        if (s.kind == 0) input.PointerDown(s.at);
        else if (s.kind == 1) input.PointerMove(s.at);
        else input.PointerUp(s.at);
        engine->RunFrame();
        EXPECT_EQ(fired, s.firedAfter) << s.what;
    }

    detector.PhaseDetections = {engine::TouchPhase::Ended};
    engine->GetInput().PointerDown({300, 300});
    engine->RunFrame();
    EXPECT_EQ(fired, 2);
    engine->GetInput().PointerUp({300, 300});
    engine->RunFrame();
    EXPECT_EQ(fired, 3) << "a detector of the ended phase fires at the release";
}

TEST_F(RelaysTest, CollisionCallbackForwardsContactsAndRefusesATriggerVolumeAtItsFirstFrame) {
    for (bool trigger : {false, true}) {
        SCOPED_TRACE(trigger ? "trigger volume" : "solid collider");
        engine::LogCapture log;
        auto& ground = engine->CreateObject("Ground");
        ground.GetTransform().LocalPosition = {trigger ? 100.0f : 0.0f, -0.5f, 0};
        auto& box = ground.AddComponent<engine::BoxCollider>();
        box.SetSize({10, 1, 10});
        box.SetTrigger(trigger);
        auto& relay = ground.AddComponent<CollisionCallback>();
        int enters = 0, exits = 0;
        relay.OnEnter = [&](const engine::Collision& c) {
            ++enters;
            EXPECT_EQ(c.Other->Tag, "Ball");
        };
        relay.OnExit = [&](const engine::Collision&) { ++exits; };

        auto& ball = engine->CreateObject("Ball");
        ball.GetTransform().LocalPosition = {trigger ? 100.0f : 0.0f, 3, 0};
        ball.AddComponent<engine::SphereCollider>(1.0f).Tag = "Ball";
        auto& body = ball.AddComponent<engine::Rigidbody>();
        body.SetVelocity({0, -10, 0});

        engine->RunFrame();
        bool reported =
            log.Count(engine::LogLevel::Error, "Collider is Trigger, the collision Event will not function") == 1;
        EXPECT_EQ(reported, trigger);
        for (int i = 0; i < 60; ++i) engine->RunFrame();
        EXPECT_EQ(enters, trigger ? 0 : 1);
        // Lift it off again: the end of the contact is forwarded too.
        body.SetPosition({trigger ? 100.0f : 0.0f, 5, 0});
        body.SetVelocity({0, 0, 0});
        body.SetUseGravity(false);
        for (int i = 0; i < 5; ++i) engine->RunFrame();
        EXPECT_EQ(exits, trigger ? 0 : 1);
        // Even a contact handed to it directly goes nowhere on a trigger.
        engine::Collision direct;
        direct.Other = ball.GetComponent<engine::SphereCollider>();
        relay.OnCollisionEnter(direct);
        EXPECT_EQ(enters, trigger ? 0 : 2);
        engine->Destroy(&ground);
        engine->Destroy(&ball);
        engine->RunFrame();
    }
}

TEST_F(RelaysTest, AimToolGivesTheTesterTheSameYawChangeFromTheSecondFrameOfADrag) {
    auto& camObject = engine->CreateObject("Camera");
    camObject.GetTransform().LocalPosition = {0, 50, 0};
    camObject.GetTransform().LocalRotation = glm::angleAxis(glm::radians(-90.0f), Vec3(1, 0, 0));
    auto& cam = camObject.AddComponent<engine::Camera>();
    cam.Mode = engine::Camera::Projection::Orthographic;
    cam.OrthographicSize = 20;
    cam.IsMain = true;
    cam.FarClip = 200;

    auto& tester = engine->CreateObject("Tester");
    const engine::Quat start = glm::angleAxis(glm::radians(30.0f), Vec3(0, 1, 0));
    tester.GetTransform().LocalRotation = start;
    auto& tool = engine->CreateObject("Aim").AddComponent<testingaim>();
    tool.Tester = engine::Ref<engine::SceneObject>(&tester);

    auto screenOf = [&](Vec3 w) {
        Vec3 s = cam.WorldToScreenPoint(w);
        return Vec2{s.x, s.y};
    };
    auto yawOf = [](const engine::Quat& q) {
        Vec3 f = q * Vec3{0, 0, 1};
        return glm::degrees(std::atan2(f.x, f.z));
    };
    auto& input = engine->GetInput();
    // Bearings 0 (towards +z), then 90 (towards +x): a quarter turn.
    input.PointerDown(screenOf({0, 0, 10}));
    engine->RunFrame();
    EXPECT_NEAR(yawOf(tester.GetTransform().Rotation()), 30, 0.5f) << "the first frame only records";
    input.PointerMove(screenOf({10, 0, 0}));
    engine->RunFrame();
    EXPECT_NEAR(yawOf(tool.GetTransform().Rotation()), 90, 0.5f);
    EXPECT_NEAR(yawOf(tester.GetTransform().Rotation()), 120, 0.5f);
    // Across the seam behind it (+170 to -170) the change is the short 20 degrees.
    input.PointerMove(screenOf({1.7365f, 0, -9.848f}));
    engine->RunFrame();
    input.PointerMove(screenOf({-1.7365f, 0, -9.848f}));
    engine->RunFrame();
    EXPECT_NEAR(yawOf(tester.GetTransform().Rotation()), 120 + 80 + 20 - 360, 0.5f);
    // Released, the next press starts a new drag: no jump.
    input.PointerUp(screenOf({-1.7365f, 0, -9.848f}));
    engine->RunFrame();
    input.PointerDown(screenOf({0, 0, 10}));
    engine->RunFrame();
    EXPECT_NEAR(yawOf(tester.GetTransform().Rotation()), -140, 0.5f);
}

} // namespace
