#include "engine/physics/SphereContacts.h"

#include <BulletCollision/CollisionDispatch/btActivatingCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCollisionConfiguration.h>
#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>
#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btCylinderShape.h>
#include <BulletCollision/CollisionShapes/btSphereShape.h>
#include <BulletCollision/NarrowPhaseCollision/btPersistentManifold.h>

#include <cmath>

namespace engine::bullet {
namespace {

/// Below this a length is treated as zero when a direction is taken from it.
constexpr btScalar TINY = btScalar(1e-6);

bool NearestOnBox(const btBoxShape& box, const btVector3& p, SurfacePoint& out) {
    const btVector3& e = box.getHalfExtentsWithoutMargin();
    btScalar margin = box.getMargin();
    btVector3 q(btClamped(p.x(), -e.x(), e.x()), btClamped(p.y(), -e.y(), e.y()), btClamped(p.z(), -e.z(), e.z()));
    btVector3 away = p - q;
    btScalar d2 = away.length2();
    if (d2 > TINY * TINY) {
        btScalar d = std::sqrt(d2);
        out.Normal = away / d;
        out.Point = q + out.Normal * margin;
        out.Distance = d - margin;
        return true;
    }
    // Inside the inner box: out through the nearest face.
    int axis = 0;
    btScalar depth = e[0] - std::abs(p[0]);
    for (int i = 1; i < 3; ++i) {
        btScalar d = e[i] - std::abs(p[i]);
        if (d < depth) {
            depth = d;
            axis = i;
        }
    }
    btScalar side = p[axis] < 0 ? btScalar(-1) : btScalar(1);
    out.Normal = btVector3(0, 0, 0);
    out.Normal[axis] = side;
    q = p;
    q[axis] = side * e[axis];
    out.Point = q + out.Normal * margin;
    out.Distance = -depth - margin;
    return true;
}

bool NearestOnCylinder(const btCylinderShape& cylinder, const btVector3& p, SurfacePoint& out) {
    int up = cylinder.getUpAxis();
    int a = (up + 1) % 3, b = (up + 2) % 3;
    const btVector3& e = cylinder.getHalfExtentsWithoutMargin();
    // Bullet's cylinders are round about their up axis (radius from the
    // first other axis).
    btScalar radius = e[a], half = e[up];
    btScalar margin = cylinder.getMargin();
    btScalar rho = std::sqrt(p[a] * p[a] + p[b] * p[b]);
    btVector3 radial(0, 0, 0);
    if (rho > TINY) {
        radial[a] = p[a] / rho;
        radial[b] = p[b] / rho;
    } else {
        radial[a] = 1;
    }
    btVector3 axial(0, 0, 0);
    axial[up] = p[up] < 0 ? btScalar(-1) : btScalar(1);
    btScalar height = std::abs(p[up]);

    btVector3 q;
    if (rho <= radius && height <= half) {
        // Inside the inner solid: out through the side or the nearer cap.
        btScalar sideDepth = radius - rho, capDepth = half - height;
        if (capDepth <= sideDepth) {
            out.Normal = axial;
            q = p;
            q[up] = axial[up] * half;
            out.Distance = -capDepth - margin;
        } else {
            out.Normal = radial;
            q = radial * radius;
            q[up] = p[up];
            out.Distance = -sideDepth - margin;
        }
        out.Point = q + out.Normal * margin;
        return true;
    }
    q = rho <= radius ? p : radial * radius;
    q[up] = height <= half ? p[up] : axial[up] * half;
    btVector3 away = p - q;
    btScalar d = away.length();
    out.Normal = d > TINY ? away / d : (height > half ? axial : radial);
    out.Point = q + out.Normal * margin;
    out.Distance = d - margin;
    return true;
}

/// One sphere against one box or cylinder; keeps its own manifold, as
/// Bullet's pair algorithms do.
class SphereShapeAlgorithm : public btActivatingCollisionAlgorithm {
public:
    SphereShapeAlgorithm(const btCollisionAlgorithmConstructionInfo& ci, const btCollisionObjectWrapper* body0,
                         const btCollisionObjectWrapper* body1, bool sphereSecond)
        : btActivatingCollisionAlgorithm(ci, body0, body1), _sphereSecond(sphereSecond) {
        const btCollisionObject* sphere = (sphereSecond ? body1 : body0)->getCollisionObject();
        const btCollisionObject* other = (sphereSecond ? body0 : body1)->getCollisionObject();
        if (m_dispatcher->needsCollision(sphere, other)) _manifold = m_dispatcher->getNewManifold(sphere, other);
    }

    ~SphereShapeAlgorithm() override {
        if (_manifold) m_dispatcher->releaseManifold(_manifold);
    }

    void processCollision(const btCollisionObjectWrapper* body0, const btCollisionObjectWrapper* body1,
                          const btDispatcherInfo&, btManifoldResult* result) override {
        if (!_manifold) return;
        const btCollisionObjectWrapper* sphereWrap = _sphereSecond ? body1 : body0;
        const btCollisionObjectWrapper* otherWrap = _sphereSecond ? body0 : body1;
        const auto* sphere = static_cast<const btSphereShape*>(sphereWrap->getCollisionShape());
        const btTransform& pose = otherWrap->getWorldTransform();
        SurfacePoint s;
        result->setPersistentManifold(_manifold);
        if (NearestSurfacePoint(*otherWrap->getCollisionShape(), pose.invXform(sphereWrap->getWorldTransform().getOrigin()),
                                s)) {
            btScalar depth = s.Distance - sphere->getRadius();
            // Points just short of a touch are kept, as Bullet keeps them, so
            // the manifold carries a contact from its first touch on.
            if (depth < _manifold->getContactBreakingThreshold())
                result->addContactPoint(pose.getBasis() * s.Normal, pose(s.Point), depth);
        }
        // The manifold is ours: drop the points the motion has carried apart.
        if (_manifold->getNumContacts()) result->refreshContactPoints();
    }

    btScalar calculateTimeOfImpact(btCollisionObject*, btCollisionObject*, const btDispatcherInfo&,
                                   btManifoldResult*) override {
        // Bodies do not use Bullet's continuous collision: the world's own
        // swept test catches the fast ones.
        return 1;
    }

    void getAllContactManifolds(btManifoldArray& manifolds) override {
        if (_manifold) manifolds.push_back(_manifold);
    }

private:
    btPersistentManifold* _manifold = nullptr;
    bool _sphereSecond;
};

struct CreateSphereShape : btCollisionAlgorithmCreateFunc {
    explicit CreateSphereShape(bool sphereSecond) { m_swapped = sphereSecond; }
    btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& ci,
                                                   const btCollisionObjectWrapper* body0,
                                                   const btCollisionObjectWrapper* body1) override {
        void* memory = ci.m_dispatcher1->allocateCollisionAlgorithm(sizeof(SphereShapeAlgorithm));
        return new (memory) SphereShapeAlgorithm(ci, body0, body1, m_swapped);
    }
};

} // namespace

bool NearestSurfacePoint(const btCollisionShape& shape, const btVector3& point, SurfacePoint& out) {
    switch (shape.getShapeType()) {
    case BOX_SHAPE_PROXYTYPE: return NearestOnBox(static_cast<const btBoxShape&>(shape), point, out);
    case CYLINDER_SHAPE_PROXYTYPE: return NearestOnCylinder(static_cast<const btCylinderShape&>(shape), point, out);
    default: return false;
    }
}

SphereContactFunctions::SphereContactFunctions()
    : _sphereFirst(std::make_unique<CreateSphereShape>(false)), _sphereSecond(std::make_unique<CreateSphereShape>(true)) {}

SphereContactFunctions::~SphereContactFunctions() = default;

void SphereContactFunctions::RegisterWith(btCollisionDispatcher& dispatcher) {
    for (int shape : {BOX_SHAPE_PROXYTYPE, CYLINDER_SHAPE_PROXYTYPE}) {
        dispatcher.registerCollisionCreateFunc(SPHERE_SHAPE_PROXYTYPE, shape, _sphereFirst.get());
        dispatcher.registerCollisionCreateFunc(shape, SPHERE_SHAPE_PROXYTYPE, _sphereSecond.get());
    }
}

void SphereContactFunctions::RestoreDefaults(btCollisionDispatcher& dispatcher, btCollisionConfiguration& config) {
    for (int shape : {BOX_SHAPE_PROXYTYPE, CYLINDER_SHAPE_PROXYTYPE}) {
        dispatcher.registerCollisionCreateFunc(SPHERE_SHAPE_PROXYTYPE, shape,
                                               config.getCollisionAlgorithmCreateFunc(SPHERE_SHAPE_PROXYTYPE, shape));
        dispatcher.registerCollisionCreateFunc(shape, SPHERE_SHAPE_PROXYTYPE,
                                               config.getCollisionAlgorithmCreateFunc(shape, SPHERE_SHAPE_PROXYTYPE));
    }
}

} // namespace engine::bullet
