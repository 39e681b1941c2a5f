#pragma once
// Engine-internal: contacts of a sphere with a box and with a cylinder,
// solved in closed form. Bullet leaves both pairs to its general convex
// path (an iterative distance search), which was most of the cost of a busy
// table: every ball touches the floor, and most touch a rail or a launcher.
//
// The shapes are the ones that path sees, so contacts come out the same: a
// Bullet box or cylinder is its inner solid (the outline shrunk by the
// collision margin) grown by the margin, which rounds its edges by the
// margin (0.04 at most); the sphere is its centre grown by its radius.

#include <BulletCollision/CollisionDispatch/btCollisionDispatcher.h>
#include <LinearMath/btVector3.h>

#include <memory>

class btCollisionShape;

namespace engine::bullet {

/// The nearest point of a shape's surface to a point given in the shape's
/// own frame: the point, the outward normal there, and the distance along
/// it (negative when the point lies inside the shape).
struct SurfacePoint {
    btVector3 Point;
    btVector3 Normal;
    btScalar Distance;
};

/// For box and cylinder shapes (any up axis); false for any other shape.
bool NearestSurfacePoint(const btCollisionShape& shape, const btVector3& point, SurfacePoint& out);

/// The closed-form sphere-box and sphere-cylinder contacts, for both orders
/// of each pair; the dispatcher keeps pointers to them, so they must outlive
/// it (declare them before it).
class SphereContactFunctions {
public:
    SphereContactFunctions();
    ~SphereContactFunctions();
    SphereContactFunctions(const SphereContactFunctions&) = delete;
    SphereContactFunctions& operator=(const SphereContactFunctions&) = delete;
    void RegisterWith(btCollisionDispatcher& dispatcher);
    /// Gives the pairs back to the configuration's own functions.
    static void RestoreDefaults(btCollisionDispatcher& dispatcher, btCollisionConfiguration& config);

private:
    std::unique_ptr<btCollisionAlgorithmCreateFunc> _sphereFirst, _sphereSecond;
};

} // namespace engine::bullet
