#include "engine/physics/Rigidbody.h"

#include "engine/core/Log.h"
#include "engine/physics/BulletMath.h"
#include "engine/physics/PhysicsWorld.h"

#include <btBulletDynamicsCommon.h>

#include <cmath>

namespace engine {

using bullet::FromBt;
using bullet::ToBt;

Rigidbody::Rigidbody() {
    btRigidBody::btRigidBodyConstructionInfo info(_mass, nullptr, nullptr, btVector3(0.1f, 0.1f, 0.1f));
    _body = std::make_unique<btRigidBody>(info);
    ApplyDamping();
    ApplySleepThresholds();
}

Rigidbody::~Rigidbody() {
    if (_world) _world->Unregister(*this);
}

void Rigidbody::OnEnable() {
    _world = &PhysicsWorld::Of(GetEngine());
    _world->Register(*this);
}

void Rigidbody::OnDisable() {
    if (_world) _world->Unregister(*this);
    _world = nullptr;
}

void Rigidbody::SetMass(float mass) {
    if (!(mass > 0) || !std::isfinite(mass)) {
        Log::Error("body on '{}': mass {} refused, a mass must be above 0; keeping {}", Owner().Path(), mass, _mass);
        return;
    }
    if (mass == _mass) return;
    // Same shape, new mass: the inertia scales with it.
    btVector3 inertia = _body->getLocalInertia() * (mass / _mass);
    _mass = mass;
    if (!_kinematic) {
        _body->setMassProps(mass, inertia);
        _body->updateInertiaTensor();
    }
}

void Rigidbody::SetDrag(float drag) {
    _drag = std::isfinite(drag) ? std::max(drag, 0.0f) : 0.0f;
    ApplyDamping();
}

void Rigidbody::SetAngularDrag(float drag) {
    _angularDrag = std::isfinite(drag) ? std::max(drag, 0.0f) : 0.0f;
    ApplyDamping();
}

void Rigidbody::ApplyDamping() {
    // Bullet scales velocity by (1 - damping)^dt each step; this damping makes
    // that exp(-drag * dt), so the decay does not depend on the step length.
    _body->setDamping(1 - std::exp(-_drag), 1 - std::exp(-_angularDrag));
}

void Rigidbody::SetUseGravity(bool use) {
    if (use == _useGravity) return;
    _useGravity = use;
    _body->setFlags(use ? 0 : BT_DISABLE_WORLD_GRAVITY);
    _body->setGravity(use && _world ? ToBt(_world->Gravity()) : btVector3(0, 0, 0));
}

void Rigidbody::SetKinematic(bool kinematic) {
    if (kinematic == _kinematic) return;
    _kinematic = kinematic;
    if (kinematic) {
        _force = _torque = Vec3(0);
        _body->setLinearVelocity(btVector3(0, 0, 0));
        _body->setAngularVelocity(btVector3(0, 0, 0));
    }
    if (_world) _world->MarkDirty(Owner());
}

void Rigidbody::SetConstraints(unsigned constraints) {
    _constraints = constraints;
    ApplyFactors();
}

void Rigidbody::ApplyFactors() {
    auto axis = [this](unsigned bit) { return (_constraints & bit) ? 0.0f : 1.0f; };
    _body->setLinearFactor(btVector3(axis(FreezePositionX), axis(FreezePositionY), axis(FreezePositionZ)));
    _body->setAngularFactor(btVector3(axis(FreezeRotationX), axis(FreezeRotationY), axis(FreezeRotationZ)));
}

Vec3 Rigidbody::Velocity() const { return FromBt(_body->getLinearVelocity()); }

void Rigidbody::SetVelocity(Vec3 velocity) {
    _body->setLinearVelocity(ToBt(velocity));
    if (velocity != Vec3(0) && !_kinematic) _body->activate(true);
}

Vec3 Rigidbody::AngularVelocity() const { return FromBt(_body->getAngularVelocity()); }

void Rigidbody::SetAngularVelocity(Vec3 velocity) {
    _body->setAngularVelocity(ToBt(velocity));
    if (velocity != Vec3(0) && !_kinematic) _body->activate(true);
}

// Game code runs only between steps, and then the object's pose is the body's:
// the step wrote it there, or the game has just moved the object (a teleport
// the next step takes over), or the body is not built yet.
Vec3 Rigidbody::Position() const { return GetTransform().Position(); }

Quat Rigidbody::Rotation() const { return GetTransform().Rotation(); }

void Rigidbody::SetPosition(Vec3 position) {
    if (_world) _world->Teleport(*this, position, Rotation());
    else GetTransform().SetPosition(position);
}

void Rigidbody::SetRotation(Quat rotation) {
    if (_world) _world->Teleport(*this, Position(), rotation);
    else GetTransform().SetRotation(rotation);
}

void Rigidbody::AddForce(Vec3 force, ForceMode mode) {
    if (_kinematic) return;
    switch (mode) {
    case ForceMode::Force: _force += force; break;
    case ForceMode::Acceleration: _force += force * _mass; break;
    case ForceMode::Impulse: _body->applyCentralImpulse(ToBt(force)); break;
    case ForceMode::VelocityChange: _body->applyCentralImpulse(ToBt(force * _mass)); break;
    }
    _body->activate(true);
}

void Rigidbody::AddForceAtPosition(Vec3 force, Vec3 point, ForceMode mode) {
    if (_kinematic) return;
    Vec3 arm = point - Position();
    switch (mode) {
    case ForceMode::Force:
        _force += force;
        _torque += glm::cross(arm, force);
        break;
    case ForceMode::Acceleration:
        _force += force * _mass;
        _torque += glm::cross(arm, force * _mass);
        break;
    case ForceMode::Impulse: _body->applyImpulse(ToBt(force), ToBt(arm)); break;
    case ForceMode::VelocityChange: _body->applyImpulse(ToBt(force * _mass), ToBt(arm)); break;
    }
    _body->activate(true);
}

void Rigidbody::AddTorque(Vec3 torque, ForceMode mode) {
    if (_kinematic) return;
    btVector3 t = ToBt(torque);
    switch (mode) {
    case ForceMode::Force: _torque += torque; break;
    case ForceMode::Acceleration: {
        // Torque that gives this angular acceleration: I * alpha.
        btMatrix3x3 invInertia = _body->getInvInertiaTensorWorld();
        if (invInertia.determinant() != 0) _torque += FromBt(invInertia.inverse() * t);
        break;
    }
    case ForceMode::Impulse: _body->applyTorqueImpulse(t); break;
    case ForceMode::VelocityChange: _body->setAngularVelocity(_body->getAngularVelocity() + t); break;
    }
    _body->activate(true);
}

void Rigidbody::AddExplosionForce(float force, Vec3 center, float radius, float upwardsModifier, ForceMode mode) {
    Vec3 position = Position();
    float distance = glm::length(position - center);
    if (radius > 0 && distance > radius) return;
    float falloff = radius > 0 ? 1 - distance / radius : 1;
    Vec3 away = position - (center - Vec3(0, upwardsModifier, 0));
    float length = glm::length(away);
    Vec3 direction = length > 1e-6f ? away / length : Vec3(0, 1, 0);
    AddForce(direction * (force * falloff), mode);
}

void Rigidbody::SetSleepThresholds(float linear, float angular) {
    _sleepLinear = std::max(linear, 0.0f);
    _sleepAngular = std::max(angular, 0.0f);
    ApplySleepThresholds();
}

void Rigidbody::ApplySleepThresholds() { _body->setSleepingThresholds(_sleepLinear, _sleepAngular); }

bool Rigidbody::IsSleeping() const { return _body->getActivationState() == ISLAND_SLEEPING; }

void Rigidbody::WakeUp() {
    if (!_kinematic) _body->activate(true);
}

void Rigidbody::Sleep() {
    if (_kinematic) return;
    _body->setLinearVelocity(btVector3(0, 0, 0));
    _body->setAngularVelocity(btVector3(0, 0, 0));
    _force = _torque = Vec3(0);
    _body->setActivationState(ISLAND_SLEEPING);
}

} // namespace engine
