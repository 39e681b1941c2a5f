#pragma once
// Engine-internal: Bullet's discrete dynamics world without the predictive
// contacts pass when no body asks for continuous collision (none of ours do:
// the swept test after each internal step stops pass-through instead). That
// pass integrates every awake body once more per internal step only to find
// no body over its motion threshold; what it leaves behind (no predictive
// manifolds, every hit fraction at 1) is kept, so the step is the same.

#include <btBulletDynamicsCommon.h>

namespace engine::bullet {

class DynamicsWorld : public btDiscreteDynamicsWorld {
public:
    using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;

protected:
    void createPredictiveContacts(btScalar timeStep) override {
        for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i)
            if (m_nonStaticRigidBodies[i]->getCcdSquareMotionThreshold() != 0) {
                btDiscreteDynamicsWorld::createPredictiveContacts(timeStep);
                return;
            }
        releasePredictiveContacts();
        for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) m_nonStaticRigidBodies[i]->setHitFraction(1);
    }
};

} // namespace engine::bullet
