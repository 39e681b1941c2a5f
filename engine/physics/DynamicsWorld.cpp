#include "engine/physics/DynamicsWorld.h"

#include "engine/math/Math.h"

#include <typeinfo>

namespace engine::bullet {

namespace {

bool AtRest(const btRigidBody& body) {
    const btVector3& v = body.getLinearVelocity();
    const btVector3& w = body.getAngularVelocity();
    return v.x() == 0 && v.y() == 0 && v.z() == 0 && w.x() == 0 && w.y() == 0 && w.z() == 0;
}

} // namespace

bool DynamicsWorld::AnyContinuous() const {
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i)
        if (m_nonStaticRigidBodies[i]->getCcdSquareMotionThreshold() != 0) return true;
    return false;
}

void DynamicsWorld::createPredictiveContacts(btScalar timeStep) {
    if (AnyContinuous()) {
        btDiscreteDynamicsWorld::createPredictiveContacts(timeStep);
        return;
    }
    releasePredictiveContacts();
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) m_nonStaticRigidBodies[i]->setHitFraction(1);
}

btScalar DynamicsWorld::DampingFactor(btScalar damping, btScalar timeStep) {
    for (const KeptFactor& f : _factors)
        if (f.Used && SameBits(f.Damping, damping) && SameBits(f.Step, timeStep)) return f.Factor;
    KeptFactor& f = _factors[_nextFactor];
    _nextFactor = (_nextFactor + 1) % FACTORS;
    f = {true, damping, timeStep, btPow(btScalar(1) - damping, timeStep)};
    return f.Factor;
}

void DynamicsWorld::predictUnconstraintMotion(btScalar timeStep) {
    _predictions.resize(static_cast<std::size_t>(m_nonStaticRigidBodies.size()));
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
        btRigidBody* body = m_nonStaticRigidBodies[i];
        if (body->isStaticOrKinematicObject()) continue;
        // Zero (of either sign) scaled by a factor in [0, 1] is the same zero;
        // our bodies never use Bullet's additional damping, which could snap
        // a slow body to zero. What is left of Bullet's damping is a scaling
        // by a power of (1 - damping), the same for every body of a kind.
        if (!AtRest(*body)) {
            body->setLinearVelocity(body->getLinearVelocity() * DampingFactor(body->getLinearDamping(), timeStep));
            body->setAngularVelocity(body->getAngularVelocity() * DampingFactor(body->getAngularDamping(), timeStep));
        }
        Prediction& p = _predictions[static_cast<std::size_t>(i)];
        if (p.Body == body && p.Step == timeStep && SameBits(p.From, body->getWorldTransform()) &&
            SameBits(p.Linear, body->getLinearVelocity()) && SameBits(p.Angular, body->getAngularVelocity())) {
            body->setInterpolationWorldTransform(p.To);
            continue;
        }
        body->predictIntegratedTransform(timeStep, body->getInterpolationWorldTransform());
        p.Body = body;
        p.Step = timeStep;
        p.From = body->getWorldTransform();
        p.Linear = body->getLinearVelocity();
        p.Angular = body->getAngularVelocity();
        p.To = body->getInterpolationWorldTransform();
    }
}

void DynamicsWorld::integrateTransforms(btScalar timeStep) {
    if (m_applySpeculativeContactRestitution || AnyContinuous()) {
        btDiscreteDynamicsWorld::integrateTransforms(timeStep);
        return;
    }
    // Bullet's integration without its continuous-collision branch (no body
    // here has a motion threshold), with the prediction reused where the
    // solver changed nothing it was made from.
    btTransform predicted;
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
        btRigidBody* body = m_nonStaticRigidBodies[i];
        body->setHitFraction(1);
        if (!body->isActive() || body->isStaticOrKinematicObject()) continue;
        auto at = static_cast<std::size_t>(i);
        const Prediction* p = at < _predictions.size() ? &_predictions[at] : nullptr;
        if (p && p->Body == body && p->Step == timeStep && SameBits(p->From, body->getWorldTransform()) &&
            SameBits(p->Linear, body->getLinearVelocity()) && SameBits(p->Angular, body->getAngularVelocity()))
            predicted = p->To;
        else
            body->predictIntegratedTransform(timeStep, predicted);
        body->proceedToTransform(predicted);
    }
}

void DynamicsWorld::updateAabbs() {
    const btVector3 threshold(gContactBreakingThreshold, gContactBreakingThreshold, gContactBreakingThreshold);
    const bool predicted = getDispatchInfo().m_useContinuous;
    for (int i = 0; i < m_collisionObjects.size(); ++i) {
        btCollisionObject* object = m_collisionObjects[i];
        if (!m_forceUpdateAllAabbs && !object->isActive()) continue;
        const btCollisionShape* shape = object->getCollisionShape();
        // Bullet's box of a moving body, as updateSingleAabb makes it: the
        // shape's box at the pose and at the predicted pose, each grown by
        // the contact threshold, and the box around both.
        if (!predicted || object->getInternalType() != btCollisionObject::CO_RIGID_BODY ||
            object->isStaticOrKinematicObject() || typeid(*shape) != typeid(btSphereShape)) {
            updateSingleAabb(object);
            continue;
        }
        const btScalar r = static_cast<const btSphereShape*>(shape)->getRadius();
        const btVector3 extent(r, r, r);
        const btVector3& at = object->getWorldTransform().getOrigin();
        const btVector3& next = object->getInterpolationWorldTransform().getOrigin();
        btVector3 low = at - extent, high = at + extent;
        low -= threshold;
        high += threshold;
        btVector3 nextLow = next - extent, nextHigh = next + extent;
        nextLow -= threshold;
        nextHigh += threshold;
        low.setMin(nextLow);
        high.setMax(nextHigh);
        // A box too large to be a moving body's is Bullet's to report.
        if (!((high - low).length2() < btScalar(1e12))) {
            updateSingleAabb(object);
            continue;
        }
        m_broadphasePairCache->setAabb(object->getBroadphaseHandle(), low, high, m_dispatcher1);
    }
}

} // namespace engine::bullet
