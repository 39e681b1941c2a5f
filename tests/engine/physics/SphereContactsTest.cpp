// The closed-form sphere-box and sphere-cylinder contacts against Bullet's
// general convex path on the same shapes: the same points, normals and
// depths wherever the general path is exact (apart, touching, and overlaps
// that leave the sphere's centre outside the inner solid), and a way out
// through the nearest face when the centre is deep inside.
#include "engine/physics/SphereContacts.h"

#include <btBulletCollisionCommon.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

using engine::bullet::SphereContactFunctions;

namespace {

struct Contact {
    bool Found = false;
    btScalar Depth = 0;
    btVector3 Normal{0, 0, 0}; // from the box or cylinder towards the sphere
    btVector3 OnShape{0, 0, 0};
};

/// A collision world of one sphere and one other shape; with `closedForm` the
/// sphere's pairs go to the closed-form contacts.
class PairWorld {
public:
    explicit PairWorld(bool closedForm) {
        if (closedForm) _functions.RegisterWith(_dispatcher);
    }

    /// The deepest contact point after one narrow phase, with the sphere
    /// as the first or the second object of the pair.
    Contact Collide(btCollisionShape& shape, const btTransform& pose, btScalar radius, const btVector3& centre,
                    bool sphereFirst) {
        btSphereShape sphere(radius);
        btCollisionObject sphereObject, shapeObject;
        sphereObject.setCollisionShape(&sphere);
        sphereObject.setWorldTransform(btTransform(btQuaternion::getIdentity(), centre));
        shapeObject.setCollisionShape(&shape);
        shapeObject.setWorldTransform(pose);
        btCollisionWorld world(&_dispatcher, &_broadphase, &_config);
        world.addCollisionObject(sphereFirst ? &sphereObject : &shapeObject);
        world.addCollisionObject(sphereFirst ? &shapeObject : &sphereObject);
        world.performDiscreteCollisionDetection();
        Contact c;
        for (int m = 0; m < _dispatcher.getNumManifolds(); ++m) {
            btPersistentManifold* manifold = _dispatcher.getManifoldByIndexInternal(m);
            bool sphereIsA = manifold->getBody0() == &sphereObject;
            for (int i = 0; i < manifold->getNumContacts(); ++i) {
                const btManifoldPoint& p = manifold->getContactPoint(i);
                if (c.Found && p.getDistance() >= c.Depth) continue;
                c.Found = true;
                c.Depth = p.getDistance();
                c.Normal = sphereIsA ? p.m_normalWorldOnB : -p.m_normalWorldOnB;
                c.OnShape = sphereIsA ? p.getPositionWorldOnB() : p.getPositionWorldOnA();
            }
        }
        world.removeCollisionObject(&sphereObject);
        world.removeCollisionObject(&shapeObject);
        return c;
    }

private:
    btDefaultCollisionConfiguration _config;
    SphereContactFunctions _functions;
    btCollisionDispatcher _dispatcher{&_config};
    btDbvtBroadphase _broadphase;
};

struct Shape {
    const char* Name;
    std::shared_ptr<btConvexInternalShape> Made;
    btVector3 Half; // the outline's half extents
};

std::vector<Shape> Shapes() {
    // The table's floor slab, a rail, a launcher's pad; margins as the
    // colliders fit them.
    auto floor = std::make_shared<btBoxShape>(btVector3(10, 0.5f, 20));
    floor->setMargin(0.04f);
    auto rail = std::make_shared<btBoxShape>(btVector3(0.6f, 1.5f, 20));
    rail->setMargin(0.04f);
    auto pad = std::make_shared<btCylinderShape>(btVector3(1.5f, 1, 1.5f));
    pad->setMargin(0.04f);
    auto lying = std::make_shared<btCylinderShapeZ>(btVector3(0.5f, 0.5f, 2));
    lying->setMargin(0.04f);
    return {{"floor", floor, floor->getHalfExtentsWithMargin()},
            {"rail", rail, rail->getHalfExtentsWithMargin()},
            {"pad", pad, pad->getHalfExtentsWithMargin()},
            {"lying cylinder", lying, lying->getHalfExtentsWithMargin()}};
}

} // namespace

TEST(SphereContacts, AgreeWithTheGeneralPathWhereverItIsExact) {
    PairWorld general(false), closedForm(true);
    // Turned and moved, so the shape's own frame is not the world's.
    btTransform pose(btQuaternion(btVector3(0, 1, 0), 0.3f), btVector3(2, 0.5f, -1));
    // Sphere centres in the shape's frame, as multiples of its half extents
    // beyond the surface ("+0.1" of the radius past a face, at an edge, at a
    // corner, touching, overlapping by a quarter of the radius).
    struct Offset {
        const char* Name;
        btVector3 Direction; // where on the shape (faces, edges, corners)
        btScalar Gap;        // surface gap as a share of the radius (negative: overlap)
    } offsets[] = {
        {"above the top face", {0.3f, 1, 0.2f}, 0.1f},   {"resting on the top face", {0, 1, 0}, 0.0f},
        {"sunk into the top face", {-0.2f, 1, 0}, -0.25f}, {"at the side", {1, 0.1f, 0.3f}, -0.1f},
        {"at an edge", {1, 1, 0}, -0.2f},                 {"at a corner", {1, -1, 1}, 0.05f},
        {"sunk at an edge", {1, 0, 1}, -0.3f},
    };
    const btScalar radii[] = {0.25f, 1.0f};
    for (auto& shape : Shapes()) {
        btVector3 half = shape.Half;
        for (auto& o : offsets) {
            for (btScalar radius : radii) {
                for (bool sphereFirst : {true, false}) {
                    // The nearest point of the shape's outline in that direction,
                    // then out (or in) along the outward normal there.
                    btVector3 dir = o.Direction;
                    btVector3 onSurface = dir * half;
                    engine::bullet::SurfacePoint s;
                    ASSERT_TRUE(engine::bullet::NearestSurfacePoint(*shape.Made, onSurface * 2, s));
                    btVector3 local = s.Point + s.Normal * (o.Gap * radius + radius);
                    btVector3 centre = pose(local);
                    std::string what = std::string(shape.Name) + ", " + o.Name + ", radius " +
                                       std::to_string(radius) + (sphereFirst ? ", sphere first" : ", sphere second");
                    Contact want = general.Collide(*shape.Made, pose, radius, centre, sphereFirst);
                    Contact got = closedForm.Collide(*shape.Made, pose, radius, centre, sphereFirst);
                    ASSERT_EQ(got.Found, want.Found) << what;
                    if (!want.Found) continue;
                    EXPECT_NEAR(got.Depth, o.Gap * radius, 1e-4f) << what;
                    EXPECT_NEAR(got.Depth, want.Depth, 2e-3f) << what;
                    EXPECT_GT(got.Normal.dot(want.Normal), 0.9995f) << what;
                    EXPECT_LT((got.OnShape - want.OnShape).length(), 5e-3f) << what;
                }
            }
        }
    }
}

TEST(SphereContacts, ACentreDeepInsideLeavesThroughTheNearestFace) {
    btBoxShape box(btVector3(2, 1, 3));
    box.setMargin(0.04f);
    btCylinderShape pad(btVector3(1.5f, 1, 1.5f));
    pad.setMargin(0.04f);
    struct {
        const char* Name;
        btConvexInternalShape* Shape;
        btVector3 Centre;
        btVector3 Normal;
        btScalar Distance; // from the outline (negative inside)
    } cases[] = {
        {"box, nearest the top", &box, {0.5f, 0.7f, 0.5f}, {0, 1, 0}, -0.3f},
        {"box, nearest the side", &box, {-1.9f, 0, 1}, {-1, 0, 0}, -0.1f},
        {"box, at the very centre of a cube's face pair", &box, {0, -0.8f, 0}, {0, -1, 0}, -0.2f},
        {"pad, nearest the side", &pad, {1.2f, 0.1f, 0}, {1, 0, 0}, -0.3f},
        {"pad, nearest the lower cap", &pad, {0, -0.9f, 0.3f}, {0, -1, 0}, -0.1f},
        {"pad, on its axis", &pad, {0, 0.2f, 0}, {0, 1, 0}, -0.8f},
    };
    for (auto& c : cases) {
        engine::bullet::SurfacePoint s;
        ASSERT_TRUE(engine::bullet::NearestSurfacePoint(*c.Shape, c.Centre, s)) << c.Name;
        EXPECT_NEAR(s.Distance, c.Distance, 1e-5f) << c.Name;
        EXPECT_GT(s.Normal.dot(c.Normal), 0.99999f) << c.Name;
        // The point lies on the outline, straight out from the centre.
        EXPECT_LT((s.Point - (c.Centre + s.Normal * -s.Distance)).length(), 1e-5f) << c.Name;
    }
    btSphereShape notOurs(1);
    engine::bullet::SurfacePoint s;
    EXPECT_FALSE(engine::bullet::NearestSurfacePoint(notOurs, btVector3(0, 0, 0), s));
}
