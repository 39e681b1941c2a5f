// The physics world belongs to its engine: one per engine, stepped by that
// engine's fixed steps, gone with it; the next engine starts with an empty
// world even when it is built where the last one was.
#include "PhysicsFixture.h"

#include <memory>

using namespace physics_test;

namespace {

std::unique_ptr<Engine> TableEngine() {
    auto engine = std::make_unique<Engine>(HeadlessConfig(1.0 / 60.0));
    engine->RegisterScene(0, {"Table", [](Scene&) {}, {}});
    engine->LoadScene(0);
    return engine;
}

SceneObject& FallingBall(Engine& engine) {
    auto& o = engine.CreateObject("ball");
    o.GetTransform().LocalPosition = {0, 5, 0};
    o.AddComponent<SphereCollider>(0.5f);
    o.AddComponent<Rigidbody>();
    return o;
}

} // namespace

TEST(PhysicsWorldLifetime, EachEngineOwnsOneWorldSteppedByItsOwnFrames) {
    auto first = TableEngine();
    auto second = TableEngine();
    PhysicsWorld& world = PhysicsWorld::Of(*first);
    EXPECT_EQ(&world, &first->Physics());
    EXPECT_EQ(&world, &PhysicsWorld::Of(*first));
    ASSERT_NE(&world, &PhysicsWorld::Of(*second));

    auto& ball = FallingBall(*first);
    for (int i = 0; i < 30; ++i) first->RunFrame();
    // Half a second of frames: 25 fixed steps of 0.02 s.
    const auto steps = world.GetStats().Steps;
    EXPECT_NEAR(static_cast<double>(steps), 25, 1);
    EXPECT_EQ(world.GetStats().Bodies, 1);
    EXPECT_LT(ball.GetTransform().Position().y, 5.0f);
    // The other engine's frames step only its own world.
    for (int i = 0; i < 30; ++i) second->RunFrame();
    EXPECT_EQ(world.GetStats().Steps, steps);
    EXPECT_EQ(PhysicsWorld::Of(*second).GetStats().Steps, steps);
    EXPECT_EQ(PhysicsWorld::Of(*second).GetStats().Bodies, 0);
}

TEST(PhysicsWorldLifetime, ANewEngineStartsWithAnEmptyWorld) {
    for (int round = 0; round < 3; ++round) {
        // Engines made and freed in turn often reuse the same address; the
        // world must not carry over with it.
        auto engine = TableEngine();
        PhysicsWorld& world = PhysicsWorld::Of(*engine);
        EXPECT_EQ(world.GetStats().Steps, 0u) << "round " << round;
        engine->RunFrame();
        EXPECT_EQ(world.GetStats().Bodies, 0) << "round " << round;
        FallingBall(*engine);
        engine->RunFrame();
        EXPECT_EQ(world.GetStats().Bodies, 1) << "round " << round;
        // Gone with its engine, bodies and all, with nothing left to step.
    }
}
