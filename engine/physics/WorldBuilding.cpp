// Scene objects into the Bullet world: an actor's body and colliders made
// into collision objects (again whenever its shapes, layers or kinematic state
// change), and the poses the game set carried over before each step.
#include "engine/physics/PhysicsWorldImpl.h"

#include "engine/core/Object.h"

namespace engine {

using bullet::FromBt;
using bullet::Pose;
using bullet::ToBt;

namespace {

/// Only contact points that touch go to the solver. Bullet also solves points
/// found just before the touch, and then bounces the body early by the gap's
/// worth of speed (a 10 u/s ball came back at 8.5).
constexpr float CONTACT_PROCESSING = 0;

btVector3 CompoundInertia(const std::vector<Collider*>& solids, const btCompoundShape& compound, float mass) {
    // Equal shares of the mass, each child's own inertia plus the parallel-axis
    // term; good enough for the few bodies made of several shapes.
    btVector3 total(0, 0, 0);
    float share = mass / static_cast<float>(solids.size());
    for (int i = 0; i < compound.getNumChildShapes(); ++i) {
        btVector3 own;
        compound.getChildShape(i)->calculateLocalInertia(share, own);
        btVector3 r = compound.getChildTransform(i).getOrigin();
        total += own + share * btVector3(r.y() * r.y() + r.z() * r.z(), r.x() * r.x() + r.z() * r.z(),
                                         r.x() * r.x() + r.y() * r.y());
    }
    return total;
}

} // namespace

void PhysicsWorld::Impl::AddStandalone(Actor& actor, Collider& c, const btTransform& pose, Vec3 scale, bool follower) {
    if (!c._object) c._object = std::make_unique<btCollisionObject>();
    btCollisionObject* object = c._object.get();
    object->setCollisionShape(c._shape.get());
    object->setWorldTransform(pose * btTransform(btQuaternion::getIdentity(), ToBt(c._center * scale)));
    int flags = btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
    if (c._isTrigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    flags |= follower ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
    object->setCollisionFlags(flags);
    // Static objects sleep, so bodies asleep on them cost nothing; a volume
    // carried by a body stays awake to notice what it passes.
    object->forceActivationState(follower ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
    object->setContactProcessingThreshold(CONTACT_PROCESSING);
    object->setUserPointer(&actor);
    object->setUserIndex(static_cast<int>(actor.Standalone.size()));
    actor.Standalone.push_back(&c);
    world.addCollisionObject(object, AsFilter(LayerBit(c._layer)), AsFilter(masks[c._layer]));
}

void PhysicsWorld::Impl::Rebuild(Actor& actor) {
    RemoveFromWorld(actor);
    actor.Dirty = false;
    actor.Moved = true;
    actor.KinematicMove = false;

    std::vector<Collider*> live;
    int pending = 0;
    for (Collider* c : actor.Colliders) {
        if (c->IsPendingDestroy()) {
            ++pending;
            ErasePairsOf(c);
        } else {
            live.push_back(c);
        }
    }
    Rigidbody* body = actor.Body;
    if (body && body->IsPendingDestroy()) {
        ++pending;
        body = nullptr;
    }
    actor.PendingCount = pending;
    SceneObject& object = *actor.Object;
    // An object waiting for destruction leaves the world before the next step.
    if (object.IsPendingDestroy()) {
        for (Collider* c : live) ErasePairsOf(c);
        return;
    }

    Transform& t = object.GetTransform();
    Vec3 position = t.Position();
    Quat rotation = glm::normalize(t.Rotation());
    Vec3 scale = t.LossyScale();
    actor.SyncedPosition = position;
    actor.SyncedRotation = t.Rotation();
    actor.SyncedScale = scale;
    btTransform pose = Pose(position, rotation);
    for (Collider* c : live) c->_shape = c->MakeShape(scale);

    if (!body) {
        for (Collider* c : live) AddStandalone(actor, *c, pose, scale, false);
        return;
    }

    for (Collider* c : live)
        if (!c->_isTrigger) actor.Solids.push_back(c);
    actor.SoleSolid = actor.Solids.size() == 1 ? actor.Solids[0] : nullptr;
    btRigidBody* rb = body->_body.get();
    btCollisionShape* shape = &emptyShape;
    btVector3 inertia(0, 0, 0);
    float mass = body->_mass;
    if (actor.Solids.size() == 1 && actor.Solids[0]->_center == Vec3(0)) {
        shape = actor.Solids[0]->_shape.get();
        shape->calculateLocalInertia(mass, inertia);
    } else if (!actor.Solids.empty()) {
        auto compound = std::make_unique<btCompoundShape>(true, static_cast<int>(actor.Solids.size()));
        for (Collider* c : actor.Solids)
            compound->addChildShape(btTransform(btQuaternion::getIdentity(), ToBt(c->_center * scale)), c->_shape.get());
        inertia = CompoundInertia(actor.Solids, *compound, mass);
        shape = compound.get();
        body->_compound = std::move(compound);
    } else {
        // No shape: a point mass that falls and collides with nothing.
        inertia = btVector3(0.1f, 0.1f, 0.1f) * mass;
    }
    if (actor.Solids.size() == 1) {
        actor.Core = CORE_FRACTION * actor.Solids[0]->InnerRadius(scale);
        actor.CoreOffset = ToBt(actor.Solids[0]->_center * scale);
    }

    rb->setCollisionShape(shape);
    int flags = btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
    if (body->_kinematic) {
        flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
        rb->setMassProps(0, btVector3(0, 0, 0));
        rb->forceActivationState(DISABLE_DEACTIVATION);
        actor.Core = 0;
    } else {
        rb->setMassProps(mass, inertia);
        if (rb->getActivationState() == DISABLE_DEACTIVATION) rb->forceActivationState(ACTIVE_TAG);
    }
    rb->setCollisionFlags(flags);
    rb->updateInertiaTensor();
    rb->setWorldTransform(pose);
    rb->setInterpolationWorldTransform(pose);
    rb->setContactProcessingThreshold(CONTACT_PROCESSING);
    rb->setUserPointer(&actor);
    rb->setUserIndex(BODY_INDEX);
    int layer = actor.Solids.empty() ? (live.empty() ? 0 : live[0]->_layer) : actor.Solids[0]->_layer;
    actor.Group = LayerBit(layer);
    actor.Mask = masks[layer];
    rb->setFlags(body->_useGravity ? 0 : BT_DISABLE_WORLD_GRAVITY);
    world.addRigidBody(rb, AsFilter(actor.Group), AsFilter(actor.Mask));
    if (!body->_useGravity) rb->setGravity(btVector3(0, 0, 0));
    actor.BodyInWorld = true;

    for (Collider* c : live)
        if (c->_isTrigger) AddStandalone(actor, *c, pose, scale, true);
}

void PhysicsWorld::Impl::SyncPose(Actor& actor) {
    Transform& t = actor.Object->GetTransform();
    // Every query brings the world up to date first, so this runs for every
    // object many times a frame: an object at the root (most of a table) is
    // read directly, as its world pose is its local one.
    // Others share a parent (a launcher's parts, a row of pins): its pose is
    // worked out once per pass, and the child's from it as Transform does.
    Transform* parent = t.Parent();
    Vec3 position = t.LocalPosition;
    Quat rotation = t.LocalRotation;
    Vec3 scale = t.LocalScale;
    if (parent) {
        if (parentPose.Parent != parent) parentPose = {parent, parent->WorldMatrix(), parent->Rotation(), parent->LossyScale()};
        position = Vec3(parentPose.World * Vec4(t.LocalPosition, 1));
        rotation = parentPose.Rotation * t.LocalRotation;
        scale = parentPose.Scale * t.LocalScale;
    }
    if (scale != actor.SyncedScale) {
        Rebuild(actor);
        return;
    }
    if (position == actor.SyncedPosition && rotation == actor.SyncedRotation) return;
    btTransform pose = Pose(position, glm::normalize(rotation));
    actor.SyncedPosition = position;
    actor.SyncedRotation = rotation;
    actor.Moved = true;
    if (actor.BodyInWorld) {
        btRigidBody* rb = actor.Rb();
        if (actor.Body->IsKinematic()) {
            // Carried there over the next step, so it pushes what is in the way.
            actor.KinematicFrom = rb->getWorldTransform();
            actor.KinematicTo = pose;
            actor.KinematicMove = true;
        } else {
            rb->setWorldTransform(pose);
            rb->setInterpolationWorldTransform(pose);
            world.updateSingleAabb(rb);
        }
        return;
    }
    for (Collider* c : actor.Standalone) {
        btCollisionObject* object = c->_object.get();
        object->setWorldTransform(pose * btTransform(btQuaternion::getIdentity(), ToBt(c->_center * scale)));
        world.updateSingleAabb(object);
    }
}

void PhysicsWorld::Impl::Refresh() {
    // Poses move between passes, never during one.
    parentPose.Parent = nullptr;
    if (allDirty) {
        for (auto& a : actors) a->Dirty = true;
        allDirty = false;
    }
    for (auto& owned : actors) {
        Actor& actor = *owned;
        int pending = (actor.Body && actor.Body->IsPendingDestroy()) ? 1 : 0;
        for (Collider* c : actor.Colliders) pending += c->IsPendingDestroy() ? 1 : 0;
        if (pending != actor.PendingCount) actor.Dirty = true;
        if (actor.Dirty) Rebuild(actor);
        else if (!actor.Object->IsPendingDestroy()) SyncPose(actor);
    }
}

} // namespace engine
