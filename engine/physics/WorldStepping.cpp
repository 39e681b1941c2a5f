// The fixed step: internal steps of at most MaxSubstep(), each followed by
// the swept test and the collection of contacts, then the poses written back
// to their objects and the events delivered; and the material rules Bullet
// calls for every new contact point.
#include "engine/physics/PhysicsWorldImpl.h"

#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/physics/PhysicsMaterial.h"

#include <cmath>

namespace engine {

using bullet::FromBt;
using bullet::Pose;
using bullet::ToBt;

namespace {

/// Below this tangential speed at a contact the surfaces count as not sliding
/// and static friction applies.
constexpr float STATIC_FRICTION_SPEED = 0.05f;
constexpr int MAX_SUBSTEPS = 256;

} // namespace

/// Friction and bounce of each new or refreshed contact point, from the two
/// colliders' materials (Bullet would multiply per-object values).
bool CombineMaterials(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                      const btCollisionObjectWrapper* w1, int, int index1) {
    // A trigger's points never reach the solver (Bullet solves only pairs
    // that both respond), so their friction and bounce are never read.
    if (!w0->getCollisionObject()->hasContactResponse() || !w1->getCollisionObject()->hasContactResponse())
        return false;
    Collider* c0 = Resolve(w0->getCollisionObject(), index0);
    Collider* c1 = Resolve(w1->getCollisionObject(), index1);
    if (!c0 || !c1) return false;
    const PhysicsMaterial& m0 = c0->Material();
    const PhysicsMaterial& m1 = c1->Material();
    btVector3 relative = PointVelocity(w0->getCollisionObject(), cp.getPositionWorldOnA()) -
                         PointVelocity(w1->getCollisionObject(), cp.getPositionWorldOnB());
    btVector3 tangential = relative - cp.m_normalWorldOnB * relative.dot(cp.m_normalWorldOnB);
    bool sliding = tangential.length2() > STATIC_FRICTION_SPEED * STATIC_FRICTION_SPEED;
    cp.m_combinedFriction = sliding ? PhysicsMaterial::CombinedDynamicFriction(m0, m1)
                                    : PhysicsMaterial::CombinedStaticFriction(m0, m1);
    cp.m_combinedRestitution = PhysicsMaterial::CombinedBounciness(m0, m1);
    cp.m_combinedRollingFriction = 0;
    cp.m_combinedSpinningFriction = 0;
    return true;
}

void PhysicsWorld::SetMaxSubstep(double seconds) {
    if (!(seconds > 0) || !std::isfinite(seconds)) {
        Log::Error("internal physics step {} refused: it must be above 0; keeping {}", seconds, _maxSubstep);
        return;
    }
    _maxSubstep = seconds;
}

void PhysicsWorld::Step(double step) {
    if (!(step > 0) || !std::isfinite(step)) return;
    Impl& d = *_impl;
    d.Refresh();
    int count = static_cast<int>(std::ceil(step / _maxSubstep - 1e-9));
    count = std::clamp(count, 1, MAX_SUBSTEPS);
    double h = step / count;

    d.bodies.clear();
    d.swept.clear();
    for (auto& a : d.actors)
        if (a->BodyInWorld) {
            d.bodies.push_back(a.get());
            if (a->Dynamic() && a->Core > 0) d.swept.push_back(a.get());
        }
    d.manifoldRecords.clear();
    for (int i = 0; i < count; ++i) d.Substep(h, i, count, _stats);
    for (Actor* a : d.bodies) {
        a->Body->_force = a->Body->_torque = Vec3(0);
        a->KinematicMove = false;
    }
    d.WriteBack();

    ++_stats.Steps;
    _stats.LastSubsteps = count;
    _stats.Bodies = static_cast<int>(d.bodies.size());
    int colliders = 0;
    for (auto& a : d.actors) colliders += static_cast<int>(a->Colliders.size());
    _stats.Colliders = colliders;
    _stats.ContactPairs = static_cast<int>(d.current.size());
    d.FinishStep();
}

void PhysicsWorld::Impl::Substep(double h, int index, int count, Stats& stats) {
    for (Actor* a : bodies) {
        btRigidBody* rb = a->Rb();
        if (a->KinematicMove) {
            // Bullet derives the kinematic body's velocity from this move.
            float f = static_cast<float>(index + 1) / static_cast<float>(count);
            btTransform pose;
            pose.setOrigin(a->KinematicFrom.getOrigin().lerp(a->KinematicTo.getOrigin(), f));
            pose.setRotation(a->KinematicFrom.getRotation().slerp(a->KinematicTo.getRotation(), f));
            rb->setWorldTransform(pose);
        }
        a->PrevPose = rb->getWorldTransform();
        a->PrevLinear = rb->getLinearVelocity();
        a->PrevAngular = rb->getAngularVelocity();
        if (a->Dynamic() && (a->Body->_force != Vec3(0) || a->Body->_torque != Vec3(0))) {
            rb->applyCentralForce(ToBt(a->Body->_force));
            rb->applyTorque(ToBt(a->Body->_torque));
        }
        for (Collider* c : a->Standalone)
            c->_object->setWorldTransform(rb->getWorldTransform() *
                                          btTransform(btQuaternion::getIdentity(), ToBt(c->_center * a->SyncedScale)));
    }
    world.stepSimulation(static_cast<btScalar>(h), 0);
    SweptTest(stats);
    CollectContacts(index);
}

void PhysicsWorld::Impl::WriteBack() {
    for (Actor* a : bodies) {
        if (!a->Dynamic()) continue;
        const btTransform& pose = a->Rb()->getWorldTransform();
        Vec3 position = FromBt(pose.getOrigin());
        Quat rotation = FromBt(pose.getRotation());
        Transform& t = a->Object->GetTransform();
        if (position == t.Position() && rotation == t.Rotation()) continue;
        t.SetPosition(position);
        t.SetRotation(rotation);
        // What the object reports back (a parent's rounding included) is what
        // the next step compares against to notice a teleport.
        a->SyncedPosition = t.Position();
        a->SyncedRotation = t.Rotation();
    }
}

} // namespace engine
