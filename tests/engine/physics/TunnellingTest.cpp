// No pass-through: balls shot at up to the highest speed the game gives, at a
// thin wall, a launcher-sized cylinder, a resting ball and an oncoming ball,
// from many start positions and angles, at the normal fixed step and at the
// fast-forward one. Each shot also checks that a fully elastic hit keeps its
// energy. (Without the swept safety net about 3 % of the 80 u/s wall shots pass,
// hence the number of seeds.)
#include "PhysicsFixture.h"

#include <cmath>
#include <random>
#include <string>
#include <utility>
#include <vector>

using namespace physics_test;

namespace {

enum class Target { ThinWall, Cylinder, RestingBall, OncomingBall };

struct Case {
    Target target;
    float speed;
    double step;
    /// Sphere-box and sphere-cylinder contacts in closed form (the world's
    /// switch) rather than by Bullet's general search.
    bool closedForm;
};

std::string Name(const Case& c) {
    static const char* names[] = {"wall", "cylinder", "resting_ball", "oncoming_ball"};
    return std::string(names[static_cast<int>(c.target)]) + "_" + std::to_string(static_cast<int>(c.speed)) +
           "ups_step" + std::to_string(static_cast<int>(c.step * 1000)) + "ms" + (c.closedForm ? "_closed_form" : "");
}

constexpr float RADIUS = 0.25f;
constexpr float PAD_RADIUS = 0.6f;
constexpr int SEEDS = 120;
/// Speed (or, for two balls, the root of the kinetic energy) after the hit may
/// differ from before by this share.
constexpr float SPEED_TOLERANCE = 0.03f;

class TunnellingTest : public PhysicsFixture, public ::testing::WithParamInterface<Case> {};

TEST_P(TunnellingTest, NoShotPassesAndElasticHitsKeepTheirEnergy) {
    const Case c = GetParam();
    world->SetGravity({0, 0, 0});
    world->SetClosedFormSphereContacts(c.closedForm);
    const bool balls = c.target == Target::RestingBall || c.target == Target::OncomingBall;
    // The obstacle sits at the origin; shots come from the negative x side.
    SceneObject* target = nullptr;
    if (c.target == Target::ThinWall) target = &Wall({0, 0, 0}, {0.2f, 4, 40});
    else if (c.target == Target::Cylinder) target = &Pad({0, 0, 0}, PAD_RADIUS, 1.0f);
    else target = &Ball({0, 0, 0}, RADIUS);
    std::mt19937 random(static_cast<unsigned>(c.speed * 7 + c.step * 1000) + static_cast<unsigned>(c.target));
    std::uniform_real_distribution<float> unit(0, 1);

    int passed = 0, changed = 0, overlapped = 0;
    for (int seed = 0; seed < SEEDS; ++seed) {
        // The start distance varies by more than one internal step's travel, so
        // shots meet the obstacle at every phase of the step grid.
        float distance = 2.5f + 1.5f * unit(random);
        Vec3 start{-distance, 0, (unit(random) - 0.5f) * 4};
        // Always a hit, at most a glancing one: the paths pass within 0.3 of the
        // target's centre (an oncoming ball mirrors the shot, doubling the offset).
        float spread = c.target == Target::OncomingBall ? 0.3f : c.target == Target::RestingBall ? 0.6f : 1.0f;
        Vec3 aim{0, 0, (unit(random) - 0.5f) * spread};
        if (c.target == Target::ThinWall) aim = start + Vec3(distance, 0, distance * std::tan((unit(random) - 0.5f) * 1.4f));
        Vec3 velocity = c.speed * glm::normalize(aim - start);
        Vec3 targetVelocity{0};
        if (c.target == Target::OncomingBall) targetVelocity = -velocity;
        if (balls) {
            Body(*target).SetPosition(c.target == Target::OncomingBall ? -start : Vec3(0));
            Body(*target).SetVelocity(targetVelocity);
            Body(*target).SetAngularVelocity({0, 0, 0});
        }
        auto& ball = Ball(start, RADIUS);
        Body(ball).SetVelocity(velocity);

        float time = (distance + 2.0f) / c.speed;
        int steps = static_cast<int>(std::ceil(time / c.step)) + 1;
        bool through = false;
        for (int s = 0; s < steps; ++s) {
            world->Step(c.step);
            Vec3 p = ball.GetTransform().Position();
            if (c.target == Target::ThinWall) through |= p.x > 0;
            else if (c.target == Target::Cylinder) through |= glm::length(Vec2(p.x, p.z)) < PAD_RADIUS;
            else overlapped += glm::length(p - target->GetTransform().Position()) < 1.5f * RADIUS ? 1 : 0;
        }
        Vec3 v = Body(ball).Velocity();
        // A ball that went through kept its forward speed; a hit, even a
        // glancing one, takes much of it.
        float forwardLoss = glm::dot(velocity - v, glm::normalize(velocity)) / c.speed;
        through |= forwardLoss < 0.3f;
        passed += through ? 1 : 0;

        float after = balls ? std::sqrt(glm::dot(v, v) + glm::dot(Body(*target).Velocity(), Body(*target).Velocity()))
                            : glm::length(v);
        float before = balls ? std::sqrt(glm::dot(velocity, velocity) + glm::dot(targetVelocity, targetVelocity))
                             : c.speed;
        if (std::abs(after / before - 1) > SPEED_TOLERANCE) ++changed;
        engine.Destroy(&ball);
    }
    EXPECT_EQ(passed, 0) << passed << " of " << SEEDS << " shots passed through";
    EXPECT_EQ(overlapped, 0) << "two balls sank into each other at " << overlapped << " step ends";
    EXPECT_EQ(changed, 0) << changed << " of " << SEEDS << " hits changed the speed by more than "
                          << SPEED_TOLERANCE * 100 << " %";
}

std::vector<Case> Cases() {
    std::vector<Case> cases;
    for (Target t : {Target::ThinWall, Target::Cylinder, Target::RestingBall, Target::OncomingBall})
        for (float speed : {10.0f, 40.0f, 80.0f})
            for (double step : {0.02, 0.12})
                for (bool closedForm : {false, true}) {
                    // Ball against ball is the same either way.
                    bool balls = t == Target::RestingBall || t == Target::OncomingBall;
                    if (!closedForm || !balls) cases.push_back({t, speed, step, closedForm});
                }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(SpeedsTargetsSteps, TunnellingTest, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return Name(info.param); });

} // namespace

namespace physics_test {

// A ball creeping at speeds far below anything the eye sees (what is left
// of a rolling ball as it settles) must not upset the swept test. Near x = 0
// such a motion is still a visible change of a float, but its square is not:
// the time of impact over it used to come out infinite or not a number, and
// both balls were put at that "time".
TEST_F(PhysicsFixture, CreepingBallsStayWhereTheyAre) {
    world->SetGravity({0, 0, 0});
    const float speeds[] = {3e-22f, 1e-21f, 1e-20f, 1e-16f, 1e-12f, 1e-5f};
    const Vec3 others[] = {{-2.000001f, 1, 0}, {-2.01f, 1, 0}, {-6.5f, 1, -9.25f}, {-3.75f, 1, -19.5f}};
    for (float speed : speeds) {
        for (Vec3 other : others) {
            SCOPED_TRACE(testing::Message() << "speed " << speed << ", other ball at x " << other.x << " z " << other.z);
            auto& creeping = Ball({0, 1, 0}, 1);
            auto& still = Ball(other, 1);
            Body(creeping).SetVelocity({-speed, 0, 0});
            Body(still).WakeUp();
            Steps(5, 0.12);
            for (auto [o, start] : {std::pair{&creeping, Vec3(0, 1, 0)}, std::pair{&still, other}}) {
                Vec3 p = o->GetTransform().Position();
                ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
                EXPECT_LT(glm::length(p - start), 0.01f);
            }
            engine.Destroy(&still);
            engine.Destroy(&creeping);
            engine.RunFrame();
        }
    }
}

// Pairs of balls rushing head-on at each other, side by side in one world:
// the swept test finds each pair among the others' paths, whichever way the
// table's balls run.
TEST_F(PhysicsFixture, OncomingBallsInACrowdMeetWhicheverWayTheyRun) {
    world->SetGravity({0, 0, 0});
    constexpr int PAIRS = 12;
    constexpr float SPEED = 80;
    for (int axis : {0, 2}) {
        SCOPED_TRACE(axis == 0 ? "along x" : "along z");
        const int across = 2 - axis;
        std::vector<std::pair<SceneObject*, SceneObject*>> pairs;
        for (int i = 0; i < PAIRS; ++i) {
            // One unit apart across the paths (no pair touches another), and
            // at different distances along them, so the pairs' paths overlap
            // in every order.
            float distance = 1.5f + 0.37f * static_cast<float>((i * 5) % PAIRS);
            Vec3 from{0}, to{0};
            from[axis] = -distance;
            to[axis] = distance + 0.2f * static_cast<float>(i % 3);
            from[across] = to[across] = static_cast<float>(i);
            auto& a = Ball(from, RADIUS);
            auto& b = Ball(to, RADIUS);
            Vec3 v{0};
            v[axis] = SPEED;
            Body(a).SetVelocity(v);
            Body(b).SetVelocity(-v);
            pairs.emplace_back(&a, &b);
        }
        int overlapped = 0;
        for (int s = 0; s < 8; ++s) {
            world->Step(0.12);
            for (auto [a, b] : pairs)
                overlapped += glm::length(a->GetTransform().Position() - b->GetTransform().Position()) < 1.5f * RADIUS;
        }
        for (int i = 0; i < PAIRS; ++i) {
            auto [a, b] = pairs[static_cast<std::size_t>(i)];
            EXPECT_LT(a->GetTransform().Position()[axis], b->GetTransform().Position()[axis])
                << "pair " << i << " went through each other";
            engine.Destroy(a);
            engine.Destroy(b);
        }
        EXPECT_EQ(overlapped, 0) << "two balls sank into each other at " << overlapped << " step ends";
        engine.RunFrame();
    }
}

} // namespace physics_test
