// The physics world's own face: made by its engine, gravity, the layer
// matrix, the contact switch, and the bodies and colliders registering with
// it. The work behind it is split by concept; see PhysicsWorldImpl.h.
#include "engine/physics/PhysicsWorld.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/physics/PhysicsWorldImpl.h"

namespace engine {

using bullet::FromBt;
using bullet::Pose;
using bullet::ToBt;

PhysicsWorld& PhysicsWorld::Of(Engine& engine) { return engine.Physics(); }

PhysicsWorld::PhysicsWorld(Engine& engine) : _impl(std::make_unique<Impl>(engine)) {
    if (_closedFormSphereContacts) _impl->sphereContacts.RegisterWith(_impl->dispatcher);
}

PhysicsWorld::~PhysicsWorld() {
    for (auto& actor : _impl->actors) {
        _impl->RemoveFromWorld(*actor);
        if (actor->Body) actor->Body->_world = nullptr;
        for (Collider* c : actor->Colliders) c->_world = nullptr;
    }
}

Vec3 PhysicsWorld::Gravity() const { return _impl->gravity; }

void PhysicsWorld::SetGravity(Vec3 gravity) {
    _impl->gravity = gravity;
    _impl->world.setGravity(ToBt(gravity));
    for (auto& actor : _impl->actors)
        if (actor->BodyInWorld && actor->Body->UseGravity()) actor->Rb()->setGravity(ToBt(gravity));
}

void PhysicsWorld::IgnoreLayerCollision(int a, int b, bool ignore) {
    if (!ValidLayer(a) || !ValidLayer(b)) {
        Log::Error("layer collision {} / {} refused: layers run from 0 to {}", a, b, LAYER_COUNT - 1);
        return;
    }
    std::uint32_t before = _impl->masks[a];
    if (ignore) {
        _impl->masks[a] &= ~LayerBit(b);
        _impl->masks[b] &= ~LayerBit(a);
    } else {
        _impl->masks[a] |= LayerBit(b);
        _impl->masks[b] |= LayerBit(a);
    }
    if (_impl->masks[a] != before) _impl->allDirty = true;
}

bool PhysicsWorld::IsLayerCollisionIgnored(int a, int b) const {
    if (!ValidLayer(a) || !ValidLayer(b)) return true;
    return (_impl->masks[a] & LayerBit(b)) == 0;
}

std::uint32_t PhysicsWorld::LayerCollisionMask(int layer) const { return ValidLayer(layer) ? _impl->masks[layer] : 0; }

void PhysicsWorld::SetClosedFormSphereContacts(bool on) {
    if (on == _closedFormSphereContacts) return;
    _closedFormSphereContacts = on;
    auto& d = *_impl;
    if (on) d.sphereContacts.RegisterWith(d.dispatcher);
    else d.sphereContacts.RestoreDefaults(d.dispatcher, d.config);
    // Pairs keep the algorithm they were made with: drop them all, and the
    // next step makes each again with the functions now registered.
    btBroadphasePairArray& pairs = d.broadphase.getOverlappingPairCache()->getOverlappingPairArray();
    for (int i = 0; i < pairs.size(); ++i) {
        if (!pairs[i].m_algorithm) continue;
        pairs[i].m_algorithm->~btCollisionAlgorithm();
        d.dispatcher.freeCollisionAlgorithm(pairs[i].m_algorithm);
        pairs[i].m_algorithm = nullptr;
    }
}

// --- registration ------------------------------------------------------------------------

void PhysicsWorld::Register(Rigidbody& body) {
    Actor& actor = _impl->ActorFor(body.Owner());
    if (actor.Body && actor.Body != &body) {
        Log::Warning("'{}' has a second enabled body; only the first moves it", body.Owner().Path());
        return;
    }
    actor.Body = &body;
    actor.Dirty = true;
}

void PhysicsWorld::Unregister(Rigidbody& body) {
    Actor* actor = _impl->Find(body.Owner());
    if (!actor || actor->Body != &body) return;
    _impl->RemoveFromWorld(*actor);
    actor->Body = nullptr;
    actor->Dirty = true;
    _impl->DropIfEmpty(actor);
}

void PhysicsWorld::Register(Collider& collider) {
    Actor& actor = _impl->ActorFor(collider.Owner());
    if (std::find(actor.Colliders.begin(), actor.Colliders.end(), &collider) == actor.Colliders.end())
        actor.Colliders.push_back(&collider);
    actor.Dirty = true;
}

void PhysicsWorld::Unregister(Collider& collider) {
    Actor* actor = _impl->Find(collider.Owner());
    if (!actor) return;
    auto it = std::find(actor->Colliders.begin(), actor->Colliders.end(), &collider);
    if (it == actor->Colliders.end()) return;
    _impl->RemoveFromWorld(*actor);
    actor->Colliders.erase(it);
    actor->Dirty = true;
    _impl->ErasePairsOf(&collider);
    collider._shape.reset();
    _impl->DropIfEmpty(actor);
}

void PhysicsWorld::MarkDirty(SceneObject& object) {
    if (Actor* actor = _impl->Find(object)) actor->Dirty = true;
}

void PhysicsWorld::Teleport(Rigidbody& body, Vec3 position, Quat rotation) {
    Transform& t = body.GetTransform();
    t.SetPosition(position);
    t.SetRotation(rotation);
    Actor* actor = _impl->Find(body.Owner());
    if (!actor || actor->Body != &body || !actor->BodyInWorld || actor->Dirty) return;
    btTransform pose = Pose(position, glm::normalize(rotation));
    btRigidBody* rb = actor->Rb();
    rb->setWorldTransform(pose);
    rb->setInterpolationWorldTransform(pose);
    _impl->world.updateSingleAabb(rb);
    actor->SyncedPosition = t.Position();
    actor->SyncedRotation = t.Rotation();
    actor->KinematicMove = false;
    actor->Moved = true;
}

} // namespace engine
