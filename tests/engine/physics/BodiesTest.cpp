// Bodies and materials: how two surfaces combine, blasts, drag, sleep, the
// exchange of poses with scene objects, and a paused clock.
#include "PhysicsFixture.h"

#include <cmath>

using namespace physics_test;

namespace {

using Combine = PhysicsMaterial::Combine;

TEST(PhysicsMaterialTest, HigherRankedRuleOfThePairWins) {
    struct Row {
        Combine a, b;
        float expected; // for values 0.2 and 0.8
    };
    for (Row r : {Row{Combine::Average, Combine::Average, 0.5f}, Row{Combine::Average, Combine::Minimum, 0.2f},
                  Row{Combine::Minimum, Combine::Multiply, 0.16f}, Row{Combine::Maximum, Combine::Multiply, 0.8f},
                  Row{Combine::Average, Combine::Maximum, 0.8f}, Row{Combine::Multiply, Combine::Average, 0.16f}}) {
        EXPECT_NEAR(PhysicsMaterial::CombineValues(0.2f, r.a, 0.8f, r.b), r.expected, 1e-6f)
            << static_cast<int>(r.a) << " with " << static_cast<int>(r.b);
        EXPECT_NEAR(PhysicsMaterial::CombineValues(0.8f, r.b, 0.2f, r.a), r.expected, 1e-6f) << "either order";
    }
}

class BodiesTest : public PhysicsFixture {};

TEST_F(BodiesTest, CombinedBounceDecidesTheRebound) {
    // A ball dropped from 1 m: how high it comes back shows the pair's bounce.
    struct Row {
        float ball;
        Combine ballRule;
        float floor;
        Combine floorRule;
        float bounce;
    };
    for (Row r : {Row{1, Combine::Maximum, 0, Combine::Average, 1}, Row{1, Combine::Average, 0, Combine::Average, 0.5f},
                  Row{1, Combine::Average, 0, Combine::Minimum, 0}, Row{0.8f, Combine::Multiply, 0.5f, Combine::Average, 0.4f}}) {
        PhysicsMaterial ballMaterial, floorMaterial;
        ballMaterial.Bounciness = r.ball;
        ballMaterial.BounceCombine = r.ballRule;
        floorMaterial.Bounciness = r.floor;
        floorMaterial.BounceCombine = r.floorRule;
        auto& floor = Wall({0, -0.5f, 0}, {4, 1, 4}, floorMaterial);
        auto& ball = Ball({0, 1.25f, 0}, 0.25f, ballMaterial);
        float impact = 0, rebound = 0;
        for (int i = 0; i < 60; ++i) {
            float before = Body(ball).Velocity().y;
            world->Step(0.02);
            float after = Body(ball).Velocity().y;
            if (before < 0 && after >= before + 0.5f && impact == 0) {
                impact = -before;
                rebound = after;
            }
        }
        ASSERT_GT(impact, 0) << "the ball never landed";
        // Speed ratio = bounce (an impact just under the restitution threshold aside).
        EXPECT_NEAR(std::max(rebound, 0.0f) / impact, r.bounce, 0.05f) << "ball " << r.ball << ", floor " << r.floor;
        engine.Destroy(&ball);
        engine.Destroy(&floor);
    }
}

TEST_F(BodiesTest, StaticFrictionHoldsWhereSlidingFrictionWouldNot) {
    // A box on a 20 degree slope: it stays with static friction 0.6 (> tan 20
    // = 0.36), slides when that grip is 0.2; sliding friction is 0.2 in both.
    for (float grip : {0.6f, 0.2f}) {
        PhysicsMaterial m;
        m.StaticFriction = grip;
        m.DynamicFriction = 0.2f;
        auto& slope = Wall({0, 0, 0}, {10, 1, 4}, m);
        slope.GetTransform().LocalRotation = glm::angleAxis(glm::radians(20.0f), Vec3(0, 0, 1));
        auto& box = engine.CreateObject("box");
        box.GetTransform().LocalRotation = slope.GetTransform().LocalRotation;
        box.GetTransform().LocalPosition = slope.GetTransform().LocalRotation * Vec3(0, 0.75f, 0);
        box.AddComponent<BoxCollider>(Vec3(0.5f)).SetMaterial(m);
        box.AddComponent<Rigidbody>();
        Vec3 start = box.GetTransform().Position();
        Steps(50, 0.02);
        float moved = glm::length(box.GetTransform().Position() - start);
        if (grip > 0.36f) EXPECT_LT(moved, 0.02f) << "held by static friction";
        else EXPECT_GT(moved, 0.3f) << "slides";
        engine.Destroy(&box);
        engine.Destroy(&slope);
    }
}

TEST_F(BodiesTest, ExplosionPushesAwayWithLinearFalloffAndLiftsWithTheModifier) {
    world->SetGravity({0, 0, 0});
    struct Row {
        Vec3 at;
        float radius, upwards;
        Vec3 velocity; // force 10, impulse, mass 1
    };
    for (Row r : {Row{{2, 0, 0}, 4, 0, {5, 0, 0}}, Row{{0, 0, -3}, 4, 0, {0, 0, -2.5f}}, Row{{5, 0, 0}, 4, 0, {0, 0, 0}},
                  Row{{5, 0, 0}, 0, 0, {10, 0, 0}}, Row{{2, 0, 0}, 4, 2, {5 * 0.7071f, 5 * 0.7071f, 0}}}) {
        auto& ball = Ball(r.at);
        Body(ball).AddExplosionForce(10, {0, 0, 0}, r.radius, r.upwards, Rigidbody::ForceMode::Impulse);
        Vec3 v = Body(ball).Velocity();
        EXPECT_NEAR(v.x, r.velocity.x, 1e-3f) << "at " << r.at.x << "," << r.at.z << " radius " << r.radius;
        EXPECT_NEAR(v.y, r.velocity.y, 1e-3f);
        EXPECT_NEAR(v.z, r.velocity.z, 1e-3f);
        engine.Destroy(&ball);
    }
}

TEST_F(BodiesTest, DragDecaysSpeedTheSameWhateverTheStep) {
    world->SetGravity({0, 0, 0});
    for (double step : {0.02, 0.12}) {
        // Side by side in one world: each body's speed and spin decay by its
        // own drags, whatever the other bodies' are.
        auto& ball = Ball({0, 0, 0});
        Body(ball).SetDrag(1);
        Body(ball).SetVelocity({10, 0, 0});
        auto& other = Ball({0, 0, 5});
        Body(other).SetDrag(0.25f);
        Body(other).SetAngularDrag(0.5f);
        Body(other).SetVelocity({10, 0, 0});
        Body(other).SetAngularVelocity({0, 4, 0});
        Steps(static_cast<int>(std::lround(1.2 / step)), step);
        EXPECT_NEAR(Body(ball).Velocity().x, 10 * std::exp(-1.2f), 0.01f) << "step " << step;
        EXPECT_NEAR(Body(other).Velocity().x, 10 * std::exp(-0.3f), 0.01f) << "step " << step;
        EXPECT_NEAR(Body(other).AngularVelocity().y, 4 * std::exp(-0.6f), 0.01f) << "step " << step;
        engine.Destroy(&ball);
        engine.Destroy(&other);
    }
}

TEST_F(BodiesTest, SleepWakeAndPlacingASleepingBall) {
    PhysicsMaterial dead;
    Wall({0, -0.5f, 0}, {10, 1, 10}, dead);
    auto& ball = Ball({0, 0.25f, 0}, 0.25f, dead);
    Steps(10, 0.02);
    EXPECT_FALSE(Body(ball).IsSleeping()) << "not before 2 s at rest";
    Steps(130, 0.02);
    EXPECT_TRUE(Body(ball).IsSleeping());

    Body(ball).WakeUp();
    EXPECT_FALSE(Body(ball).IsSleeping());
    // Placed and put to sleep (as a stage set-up does), it stays asleep where it was put.
    Body(ball).SetPosition({3, 0.25f, 0});
    Body(ball).SetVelocity({5, 0, 0});
    Body(ball).Sleep();
    EXPECT_EQ(Body(ball).Velocity(), Vec3(0));
    Steps(10, 0.02);
    EXPECT_TRUE(Body(ball).IsSleeping());
    EXPECT_EQ(ball.GetTransform().Position(), Vec3(3, 0.25f, 0));

    // A ball rolling into it wakes it and passes its speed on.
    auto& other = Ball({1, 0.25f, 0}, 0.25f, Elastic());
    Body(other).SetVelocity({4, 0, 0});
    Steps(40, 0.02);
    EXPECT_FALSE(Body(ball).IsSleeping());
    EXPECT_GT(ball.GetTransform().Position().x, 3.5f);

    // An impulse wakes a sleeping body too.
    Body(other).Sleep();
    Body(other).AddImpulse({0, 2, 0});
    EXPECT_FALSE(Body(other).IsSleeping());
}

TEST_F(BodiesTest, PosesGoBackAndForthBetweenBodiesAndObjects) {
    world->SetGravity({0, 0, 0});
    auto& ball = Ball({0, 0, 0});
    Body(ball).SetVelocity({1, 0, 0});
    Steps(50, 0.02);
    EXPECT_NEAR(ball.GetTransform().Position().x, 1, 1e-4f) << "the step writes the body's pose to its object";

    // Moving the object teleports a dynamic body, keeping its velocity.
    ball.GetTransform().LocalPosition = {5, 5, 5};
    Steps(1, 0.02);
    EXPECT_NEAR(ball.GetTransform().Position().x, 5.02f, 1e-4f);
    EXPECT_NEAR(Body(ball).Velocity().x, 1, 1e-4f);

    // A kinematic body moved through its object sweeps there over the step and
    // pushes what it meets.
    auto& paddle = Wall({-2, 0, 10}, {0.5f, 2, 2});
    auto& paddleBody = paddle.AddComponent<Rigidbody>();
    paddleBody.SetKinematic(true);
    auto& pushed = Ball({0, 0, 10}, 0.25f, Elastic());
    Steps(1, 0.02);
    paddle.GetTransform().LocalPosition = {-0.2f, 0, 10};
    Steps(1, 0.12); // paddle at 15 u/s
    EXPECT_NEAR(paddle.GetTransform().Position().x, -0.2f, 1e-5f);
    EXPECT_GT(Body(pushed).Velocity().x, 10) << "hit by a 15 u/s elastic paddle";
}

TEST_F(BodiesTest, TimeScaleZeroTakesNoStepsAndBreaksNothing) {
    auto& ball = Ball({0, 2, 0});
    engine.GetTime().SetFixedDeltaTime(0.02);
    for (int i = 0; i < 10; ++i) engine.RunFrame();
    auto steps = world->GetStats().Steps;
    ASSERT_GT(steps, 0u);
    Vec3 held = ball.GetTransform().Position();

    engine.GetTime().SetTimeScale(0);
    for (int i = 0; i < 30; ++i) engine.RunFrame();
    EXPECT_EQ(world->GetStats().Steps, steps);
    EXPECT_EQ(ball.GetTransform().Position(), held);

    engine.GetTime().SetTimeScale(1);
    engine.GetTime().SetFixedDeltaTime(0); // the game may set a zero step too
    for (int i = 0; i < 30; ++i) engine.RunFrame();
    world->Step(0);
    world->Step(std::nan(""));
    EXPECT_EQ(world->GetStats().Steps, steps);

    engine.GetTime().SetTimeScale(6);
    engine.GetTime().SetFixedDeltaTime(0.12);
    for (int i = 0; i < 30; ++i) engine.RunFrame();
    Vec3 p = ball.GetTransform().Position();
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
    EXPECT_LT(p.y, held.y) << "falling again";
    EXPECT_GT(world->GetStats().Steps, steps);
}

} // namespace
