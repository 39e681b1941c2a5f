// The layer matrix (both ways, at run time, for contacts, triggers and
// queries), and the queries: rays, sphere sweeps, overlaps.
#include "PhysicsFixture.h"

#include "engine/core/Log.h"

#include <algorithm>

using namespace physics_test;

namespace {

class LayersTest : public PhysicsFixture {
protected:
    /// Drops a ball on layer `ballLayer` onto a floor on `floorLayer`; true
    /// when the floor held it.
    bool Lands(int ballLayer, int floorLayer) {
        auto& floor = Wall({0, -0.5f, 0}, {4, 1, 4}, PhysicsMaterial{});
        floor.GetComponent<Collider>()->SetLayer(floorLayer);
        auto& ball = Ball({0, 0.5f, 0}, 0.25f, PhysicsMaterial{});
        ball.GetComponent<Collider>()->SetLayer(ballLayer);
        Steps(40, 0.02);
        bool held = ball.GetTransform().Position().y > 0;
        engine.Destroy(&ball);
        engine.Destroy(&floor);
        return held;
    }
};

TEST_F(LayersTest, MatrixDecidesWhichLayersTouchBothWays) {
    world->IgnoreLayerCollision(8, 2);
    world->IgnoreLayerCollision(31, 31);
    struct Row {
        int ball, floor;
        bool lands;
    };
    for (Row r : {Row{0, 0, true}, Row{8, 2, false}, Row{2, 8, false}, Row{8, 0, true}, Row{31, 31, false},
                  Row{31, 0, true}}) {
        EXPECT_EQ(Lands(r.ball, r.floor), r.lands) << "ball on layer " << r.ball << ", floor on layer " << r.floor;
    }
    EXPECT_TRUE(world->IsLayerCollisionIgnored(2, 8));
    world->IgnoreLayerCollision(2, 8, false);
    EXPECT_TRUE(Lands(8, 2)) << "collision restored";
}

TEST_F(LayersTest, ChangingALayerTakesEffectOnTheNextStep) {
    // A launcher-style hold: the held ball moves to a layer that ignores the
    // floor, then comes back.
    world->IgnoreLayerCollision(8, 0);
    auto& floor = Wall({0, -0.5f, 0}, {4, 1, 4}, PhysicsMaterial{});
    auto& ball = Ball({0, 0.3f, 0}, 0.25f, PhysicsMaterial{});
    Steps(20, 0.02);
    ASSERT_GT(ball.GetTransform().Position().y, 0.2f);
    ball.GetComponent<Collider>()->SetLayer(8);
    Steps(10, 0.02);
    EXPECT_LT(ball.GetTransform().Position().y, 0.2f) << "on layer 8 the floor no longer holds it";
    (void)floor;
}

TEST_F(LayersTest, LayersOutsideTheRangeAreRefusedWithAnError) {
    LogCapture log;
    auto& ball = Ball({0, 0, 0});
    auto* collider = ball.GetComponent<Collider>();
    collider->SetLayer(5);
    collider->SetLayer(32);
    collider->SetLayer(-1);
    EXPECT_EQ(collider->Layer(), 5);
    EXPECT_EQ(log.Count(LogLevel::Error, "layer 32 refused"), 1);
    EXPECT_EQ(log.Count(LogLevel::Error, "layer -1 refused"), 1);
    world->IgnoreLayerCollision(0, 40);
    EXPECT_EQ(log.Count(LogLevel::Error, "layer collision 0 / 40 refused"), 1);
    EXPECT_EQ(world->LayerCollisionMask(0), PhysicsWorld::ALL_LAYERS);
}

class QueriesTest : public PhysicsFixture {
protected:
    void SetUp() override {
        PhysicsFixture::SetUp();
        world->SetGravity({0, 0, 0});
        // Along +x: a ball at 3, a trigger at 5, a wall on layer 4 at 8.
        near = &Ball({3, 0, 0}, 0.5f);
        near->SetName("near");
        volume = &Wall({5, 0, 0}, {1, 1, 1});
        volume->SetName("volume");
        volume->GetComponent<Collider>()->SetTrigger(true);
        far = &Wall({8, 0, 0}, {1, 4, 4});
        far->SetName("far");
        far->GetComponent<Collider>()->SetLayer(4);
    }
    SceneObject* near = nullptr;
    SceneObject* volume = nullptr;
    SceneObject* far = nullptr;
};

TEST_F(QueriesTest, RaysFindTheNearestOrAllAndHonourMasksTriggersAndIgnore) {
    RaycastHit hit;
    ASSERT_TRUE(world->Raycast({0, 0, 0}, {2, 0, 0}, hit)); // direction need not be unit
    EXPECT_EQ(&hit.HitCollider->Owner(), near);
    EXPECT_EQ(hit.HitBody, near->GetComponent<Rigidbody>());
    EXPECT_NEAR(hit.Distance, 2.5f, 1e-3f);
    EXPECT_NEAR(hit.Point.x, 2.5f, 1e-3f);
    EXPECT_NEAR(hit.Normal.x, -1, 1e-3f);

    EXPECT_FALSE(world->Raycast({0, 0, 0}, {1, 0, 0}, hit, 2.0f)) << "stops short of the ball";

    QueryFilter onlyFar;
    onlyFar.LayerMask = 1u << 4;
    ASSERT_TRUE(world->Raycast({0, 0, 0}, {1, 0, 0}, hit, PhysicsWorld::INFINITE_DISTANCE, onlyFar));
    EXPECT_EQ(&hit.HitCollider->Owner(), far);
    EXPECT_NEAR(hit.Distance, 7.5f, 1e-3f);

    auto names = [](const std::vector<RaycastHit>& hits) {
        std::vector<std::string> out;
        for (auto& h : hits) out.push_back(h.HitCollider->Owner().Name());
        return out;
    };
    EXPECT_EQ(names(world->RaycastAll({0, 0, 0}, {1, 0, 0})), (std::vector<std::string>{"near", "far"}));
    QueryFilter all;
    all.IncludeTriggers = true;
    EXPECT_EQ(names(world->RaycastAll({0, 0, 0}, {1, 0, 0}, 100, all)),
              (std::vector<std::string>{"near", "volume", "far"}));
    QueryFilter skipNear;
    skipNear.Ignore = near;
    EXPECT_EQ(names(world->RaycastAll({0, 0, 0}, {1, 0, 0}, 100, skipNear)), (std::vector<std::string>{"far"}));
    EXPECT_FALSE(world->Raycast({0, 0, 0}, {0, 0, 0}, hit)) << "no direction, no hit";
}

TEST_F(QueriesTest, SphereCastSkipsWhatItStartsInAndReportsExactDistance) {
    // From inside the near ball (as the aim preview casts from the ball itself).
    RaycastHit hit;
    ASSERT_TRUE(world->SphereCast({3, 0, 0}, 0.4f, {1, 0, 0}, hit));
    EXPECT_EQ(&hit.HitCollider->Owner(), far) << "the ball it starts in and the trigger are skipped";
    EXPECT_NEAR(hit.Distance, 8 - 0.5f - 0.4f - 3, 0.01f);
    EXPECT_NEAR(hit.Point.x, 7.5f, 0.01f);
    EXPECT_NEAR(hit.Normal.x, -1, 1e-3f);
    // Passing beside the ball at a distance below the radii's sum: it grazes it.
    ASSERT_TRUE(world->SphereCast({0, 0.8f, 0}, 0.4f, {1, 0, 0}, hit));
    EXPECT_EQ(&hit.HitCollider->Owner(), near);
    EXPECT_FALSE(world->SphereCast({0, 3, 0}, 0.4f, {1, 0, 0}, hit)) << "above everything";
}

TEST_F(QueriesTest, OverlapsReturnTrueOverlapsOnlyAndSeeObjectsMovedSinceTheStep) {
    auto names = [](const std::vector<Collider*>& cs) {
        std::vector<std::string> out;
        for (auto* c : cs) out.push_back(c->Owner().Name());
        std::sort(out.begin(), out.end());
        return out;
    };
    EXPECT_EQ(names(world->OverlapSphere({3, 0, 0}, 0.1f)), (std::vector<std::string>{"near"}));
    EXPECT_TRUE(world->OverlapSphere({1.9f, 0, 0}, 0.5f).empty()) << "0.1 apart";
    QueryFilter triggers;
    triggers.IncludeTriggers = true;
    EXPECT_EQ(names(world->OverlapSphere({4.2f, 0, 0}, 1.0f, triggers)), (std::vector<std::string>{"near", "volume"}));
    EXPECT_EQ(names(world->OverlapSphere({4.2f, 0, 0}, 1.0f)), (std::vector<std::string>{"near"}));
    EXPECT_EQ(names(world->OverlapBox({6, 0, 0}, {2.7f, 0.5f, 0.5f}, Quat(1, 0, 0, 0), triggers)),
              (std::vector<std::string>{"far", "near", "volume"}));
    // A box turned 45 degrees about y reaches further along x.
    Quat turned = glm::angleAxis(glm::radians(45.0f), Vec3(0, 1, 0));
    EXPECT_TRUE(world->OverlapBox({6.2f, 0, 0}, {1, 0.2f, 1}, Quat(1, 0, 0, 0)).empty());
    EXPECT_EQ(names(world->OverlapBox({6.2f, 0, 0}, {1, 0.2f, 1}, turned)), (std::vector<std::string>{"far"}));

    far->GetTransform().LocalPosition = {20, 0, 0};
    EXPECT_TRUE(world->OverlapBox({6.2f, 0, 0}, {1, 0.2f, 1}, turned).empty()) << "the wall was moved away";
}

TEST_F(QueriesTest, FirstClearSphereAnswersAsOverlapSphereAskedInTurn) {
    // Taken by the ball, the trigger (only when triggers count) and the wall;
    // a touch is not an overlap; the last is clear.
    std::vector<Vec3> centres{{3, 0, 0}, {5, 0, 0}, {7.5f, 0, 0}, {1.9f, 0, 0}, {0, 5, 0}};
    QueryFilter triggers;
    triggers.IncludeTriggers = true;
    QueryFilter skipNear;
    skipNear.Ignore = near;
    QueryFilter onlyFar;
    onlyFar.LayerMask = 1u << 4;
    for (const QueryFilter* filter : {&triggers, &skipNear, &onlyFar}) {
        std::size_t expected = centres.size();
        for (std::size_t i = 0; i < centres.size() && expected == centres.size(); ++i)
            if (world->OverlapSphere(centres[i], 0.5f, *filter).empty()) expected = i;
        EXPECT_EQ(world->FirstClearSphere(centres, 0.5f, *filter), expected);
        std::vector<Vec3> taken(centres.begin(), centres.begin() + 3);
        if (filter == &triggers) EXPECT_EQ(world->FirstClearSphere(taken, 0.5f, *filter), 3u) << "none is clear";
    }
    EXPECT_EQ(world->FirstClearSphere(centres, 0.5f), 1u) << "the trigger does not take a spot by default";
    EXPECT_EQ(world->FirstClearSphere(centres, 0.0f), 0u) << "a sphere of no size overlaps nothing";
    EXPECT_EQ(world->FirstClearSphere({}, 0.5f), 0u);

    near->GetTransform().LocalPosition = {0, 5, 0};
    EXPECT_EQ(world->FirstClearSphere({{0, 5, 0}, {3, 0, 0}}, 0.5f), 1u) << "sees the ball where it was moved";
}

} // namespace
