#include "engine/physics/PhysicsWorld.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/physics/BulletMath.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/CollisionListener.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereContacts.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace engine {

using Actor = PhysicsWorld::Actor;
using bullet::FromBt;
using bullet::Pose;
using bullet::ToBt;

namespace {

/// Share of a body's inner radius that the swept test moves along its path.
/// Smaller than the shape, so a body sliding along a surface it touches is
/// not mistaken for one going through it.
constexpr float CORE_FRACTION = 0.75f;
/// An internal step that moves a body further than this share of its inner
/// radius is checked by the swept test; shorter moves cannot skip a surface.
constexpr float SWEEP_MOTION = 0.5f;
/// A caught body is left overlapping what it hit by this share of its radius:
/// the overlap makes the next internal step see (and bounce) the contact,
/// where a mere touch would be ignored and the body carried on into it.
constexpr float CATCH_DEPTH = 0.1f;
/// Below this tangential speed at a contact the surfaces count as not sliding
/// and static friction applies.
constexpr float STATIC_FRICTION_SPEED = 0.05f;
/// A pair of solid colliders counts as touching at this separation or closer
/// when it is checked outside the simulation (a body at rest hovers at about 0).
constexpr float TOUCH_DISTANCE = 0.01f;
constexpr int MAX_SUBSTEPS = 256;
/// Only contact points that touch go to the solver. Bullet also solves points
/// found just before the touch, and then bounces the body early by the gap's
/// worth of speed (a 10 u/s ball came back at 8.5).
constexpr float CONTACT_PROCESSING = 0;
/// Rays and sweeps of unlimited length stop here.
constexpr float MAX_QUERY_DISTANCE = 1e5f;
/// User index of a body's collision object; colliders' own objects carry their
/// index in the actor's Standalone list.
constexpr int BODY_INDEX = -1;

} // namespace

/// Everything physics knows of one scene object: its body and colliders, what
/// of them is in the Bullet world, and the pose last exchanged with the object.
struct PhysicsWorld::Actor {
    SceneObject* Object = nullptr;
    Rigidbody* Body = nullptr;
    /// Registered (enabled) colliders, in registration order.
    std::vector<Collider*> Colliders;

    bool Dirty = true;
    bool BodyInWorld = false;
    /// Colliders making up the body's shape, in the shape's child order.
    std::vector<Collider*> Solids;
    /// Colliders with their own collision object in the world (static ones, and
    /// trigger volumes, which follow the body when there is one).
    std::vector<Collider*> Standalone;
    /// Registered components waiting for destruction, counted at the last
    /// rebuild; a change means the actor is rebuilt without them.
    int PendingCount = 0;

    Vec3 SyncedPosition{0};
    Quat SyncedRotation{1, 0, 0, 0};
    Vec3 SyncedScale{1};
    /// Moved by the game or rebuilt during the current step.
    bool Moved = false;

    std::uint32_t Group = 1;
    std::uint32_t Mask = PhysicsWorld::ALL_LAYERS;

    // --- kinematic motion over the step
    bool KinematicMove = false;
    btTransform KinematicFrom, KinematicTo;

    // --- per internal step
    btTransform PrevPose;
    btVector3 PrevLinear{0, 0, 0}, PrevAngular{0, 0, 0};
    /// Swept core sphere (0: not swept) and its centre in body space.
    float Core = 0;
    btVector3 CoreOffset{0, 0, 0};
    btVector3 SweepFrom{0, 0, 0}, SweepMove{0, 0, 0};
    float Fraction = 1;

    bool Empty() const { return !Body && Colliders.empty(); }
    bool Dynamic() const { return Body && BodyInWorld && !Body->IsKinematic(); }
    btRigidBody* Rb() const { return Body ? Body->_body.get() : nullptr; }
};

namespace {

Actor* ActorOf(const btCollisionObject* object) { return static_cast<Actor*>(object->getUserPointer()); }

/// The collider behind a collision object and (for a body's compound shape)
/// the child index Bullet reports.
Collider* Resolve(const btCollisionObject* object, int childIndex) {
    Actor* actor = ActorOf(object);
    if (!actor) return nullptr;
    int slot = object->getUserIndex();
    if (slot == BODY_INDEX) {
        if (actor->Solids.empty()) return nullptr;
        if (childIndex < 0 || childIndex >= static_cast<int>(actor->Solids.size())) childIndex = 0;
        return actor->Solids[childIndex];
    }
    return slot >= 0 && slot < static_cast<int>(actor->Standalone.size()) ? actor->Standalone[slot] : nullptr;
}

btVector3 PointVelocity(const btCollisionObject* object, const btVector3& point) {
    const btRigidBody* body = btRigidBody::upcast(object);
    if (!body) return {0, 0, 0};
    return body->getVelocityInLocalPoint(point - body->getCenterOfMassPosition());
}

/// Friction and bounce of each new or refreshed contact point, from the two
/// colliders' materials (Bullet would multiply per-object values).
bool CombineMaterials(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                      const btCollisionObjectWrapper* w1, int, int index1) {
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

bool FiltersMeet(const btCollisionObject* a, const btCollisionObject* b) {
    const btBroadphaseProxy* pa = a->getBroadphaseHandle();
    const btBroadphaseProxy* pb = b->getBroadphaseHandle();
    if (!pa || !pb) return false;
    return (pa->m_collisionFilterGroup & pb->m_collisionFilterMask) &&
           (pb->m_collisionFilterGroup & pa->m_collisionFilterMask);
}

/// Whether a query with this filter sees the object.
bool QueryAccepts(const btCollisionObject* object, const QueryFilter& filter) {
    Actor* actor = ActorOf(object);
    if (!actor) return false;
    if (filter.Ignore && actor->Object == filter.Ignore) return false;
    if (!filter.IncludeTriggers && !object->hasContactResponse()) return false;
    const btBroadphaseProxy* proxy = object->getBroadphaseHandle();
    return proxy && (static_cast<std::uint32_t>(proxy->m_collisionFilterGroup) & filter.LayerMask);
}

std::uint32_t LayerBit(int layer) { return 1u << layer; }

bool ValidLayer(int layer) { return layer >= 0 && layer < PhysicsWorld::LAYER_COUNT; }

/// Bullet's filter fields are signed ints; the bit pattern is what counts.
int AsFilter(std::uint32_t bits) { return static_cast<int>(bits); }

struct PairKey {
    std::uint64_t A, B;
    bool operator==(const PairKey&) const = default;
};
struct PairKeyHash {
    std::size_t operator()(const PairKey& k) const { return std::hash<std::uint64_t>()(k.A * 0x9E3779B97F4A7C15ull ^ k.B); }
};

} // namespace

/// A pair of colliders in contact during a step, seen from A (the one with the
/// lower serial).
struct PairRecord {
    PairKey Key;
    Collider* A = nullptr;
    Collider* B = nullptr;
    Ref<Collider> RefA, RefB;
    Actor* ActorA = nullptr;
    Actor* ActorB = nullptr;
    bool Trigger = false;
    int Substep = 0;
    Vec3 RelativeVelocity{0};
    Vec3 Impulse{0};
    ContactPoint Points[Collision::MAX_POINTS];
    std::size_t PointCount = 0;
};

struct PhysicsWorld::Impl {
    explicit Impl(Engine& e) : engine(e), dispatcher(&config), world(&dispatcher, &broadphase, &solver, &config) {
        std::fill(std::begin(masks), std::end(masks), ALL_LAYERS);
        world.setGravity(ToBt(gravity));
        // Static objects are re-bounded when they move (SyncPose), not every step.
        world.setForceUpdateAllAabbs(false);
        // Overlap is always pushed out separately from the velocities: folded
        // into them, as Bullet does for shallow overlaps, it adds speed to
        // every rebound (up to 16 % on a 10 u/s bounce).
        world.getSolverInfo().m_splitImpulse = 1;
        world.getSolverInfo().m_splitImpulsePenetrationThreshold = BT_LARGE_FLOAT;
        gContactAddedCallback = &CombineMaterials;
    }

    Engine& engine;
    btDefaultCollisionConfiguration config;
    bullet::SphereContactFunctions sphereContacts;
    btCollisionDispatcher dispatcher;
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world;
    btCompoundShape emptyShape{false, 0};

    std::vector<std::unique_ptr<Actor>> actors;
    std::unordered_map<const SceneObject*, Actor*> byObject;
    std::uint32_t masks[LAYER_COUNT];
    bool allDirty = false;
    Vec3 gravity{0, -9.81f, 0};

    /// Pairs in contact after the last step, in the order they were found.
    std::vector<PairRecord> pairs;
    /// Pairs found during the current step.
    std::vector<PairRecord> current;
    std::unordered_map<PairKey, std::size_t, PairKeyHash> currentIndex;

    std::vector<Actor*> bodies;
    std::vector<Actor*> swept;

    Actor& ActorFor(SceneObject& object) {
        auto it = byObject.find(&object);
        if (it != byObject.end()) return *it->second;
        auto actor = std::make_unique<Actor>();
        actor->Object = &object;
        Actor* raw = actor.get();
        actors.push_back(std::move(actor));
        byObject[&object] = raw;
        return *raw;
    }

    Actor* Find(const SceneObject& object) const {
        auto it = byObject.find(&object);
        return it == byObject.end() ? nullptr : it->second;
    }

    void DropIfEmpty(Actor* actor) {
        if (!actor->Empty()) return;
        byObject.erase(actor->Object);
        auto it = std::find_if(actors.begin(), actors.end(), [&](auto& a) { return a.get() == actor; });
        if (it != actors.end()) actors.erase(it);
    }

    /// Forgets the collider's contacts (they end without an exit) and wakes
    /// the bodies it touched: a ball asleep on a floor that goes away falls.
    void ErasePairsOf(const Collider* collider) {
        auto gone = [&](const PairRecord& p) {
            if (p.A != collider && p.B != collider) return false;
            for (Actor* side : {p.ActorA, p.ActorB})
                if (side->Dynamic()) side->Rb()->activate(true);
            return true;
        };
        pairs.erase(std::remove_if(pairs.begin(), pairs.end(), gone), pairs.end());
    }

    void RemoveFromWorld(Actor& actor) {
        if (actor.BodyInWorld) {
            world.removeRigidBody(actor.Rb());
            actor.BodyInWorld = false;
        }
        // Shapes are about to be rebuilt or freed; the body must not point at them.
        if (actor.Body) {
            actor.Rb()->setCollisionShape(&emptyShape);
            actor.Body->_compound.reset();
        }
        for (Collider* c : actor.Standalone) world.removeCollisionObject(c->_object.get());
        actor.Standalone.clear();
        actor.Solids.clear();
        actor.Core = 0;
    }

    void Rebuild(Actor& actor);
    void AddStandalone(Actor& actor, Collider& collider, const btTransform& pose, Vec3 scale, bool follower);
    void SyncPose(Actor& actor);
    void Refresh();
    void Substep(double h, int index, int count, Stats& stats);
    void SweptTest(Stats& stats);
    void CollectContacts(int substep);
    void WriteBack();
    void FinishStep();
    bool PairTouching(const PairRecord& pair);
    static btCollisionObject* ObjectOf(const Actor* actor, const Collider* c);
    void Deliver(const std::vector<std::pair<int, PairRecord>>& events);
};

// --- building ------------------------------------------------------------------------

namespace {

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
    Vec3 position = t.Position();
    Quat rotation = t.Rotation();
    Vec3 scale = t.LossyScale();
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

// --- stepping ------------------------------------------------------------------------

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

namespace {

/// The nearest surface a body's core sphere meets along its path, among the
/// objects the pairwise test does not cover.
struct SweepCallback : btCollisionWorld::ClosestConvexResultCallback {
    SweepCallback(const btCollisionObject* self, const btVector3& from, const btVector3& to, const btVector3& move)
        : ClosestConvexResultCallback(from, to), Self(self), Move(move) {}

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* other = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (other == Self || !other->hasContactResponse() || !FiltersMeet(Self, other)) return false;
        Actor* actor = ActorOf(other);
        // Swept bodies are tested pairwise, with both motions.
        return actor && !(actor->Dynamic() && actor->Core > 0 && other == actor->Rb());
    }

    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
        // A start inside something, or a surface it is leaving, is the
        // solver's business, not a pass-through.
        btVector3 normal = normalInWorldSpace ? r.m_hitNormalLocal
                                              : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        if (r.m_hitFraction <= 0 || normal.dot(Move) >= 0) return m_closestHitFraction;
        return ClosestConvexResultCallback::addSingleResult(r, true);
    }

    const btCollisionObject* Self;
    btVector3 Move;
};

/// First time in (0, 1] at which two spheres moving linearly touch, or a value
/// above 1 when they do not (or already overlap at the start).
float SphereTimeOfImpact(const btVector3& p, const btVector3& v, float radius) {
    float c = p.length2() - radius * radius;
    if (c <= 0) return 2;
    float b = p.dot(v);
    if (b >= 0) return 2;
    float a = v.length2();
    // A motion whose square is lost in float (a ball creeping near x = 0)
    // cannot reach anything within the step; dividing by it would give an
    // infinite or undefined time, and the body would be put there.
    if (!(a > std::numeric_limits<float>::min())) return 2;
    float disc = b * b - a * c;
    if (disc < 0) return 2;
    float t = (-b - std::sqrt(disc)) / a;
    if (!std::isfinite(t)) return 2;
    return std::max(t, 0.0f);
}

} // namespace

void PhysicsWorld::Impl::SweptTest(Stats& stats) {
    swept.clear();
    for (Actor* a : bodies) {
        if (!a->Dynamic() || a->Core <= 0) continue;
        btRigidBody* rb = a->Rb();
        btVector3 from = a->PrevPose * a->CoreOffset;
        btVector3 to = rb->getWorldTransform() * a->CoreOffset;
        a->SweepFrom = from;
        a->SweepMove = to - from;
        a->Fraction = 1;
        swept.push_back(a);
    }

    // Swept bodies against each other, by their relative motion: cheap enough
    // for every pair, and two balls rushing at each other need it even when
    // neither is fast on its own. Sleeping bodies take part as targets.
    for (std::size_t i = 0; i < swept.size(); ++i) {
        Actor* a = swept[i];
        for (std::size_t j = i + 1; j < swept.size(); ++j) {
            Actor* b = swept[j];
            btVector3 closing = a->SweepMove - b->SweepMove;
            if (closing.isZero()) continue; // both at rest, or moving together
            btVector3 gap = a->SweepFrom - b->SweepFrom;
            if (SphereTimeOfImpact(gap, closing, a->Core + b->Core) > 1) continue;
            if (!FiltersMeet(a->Rb(), b->Rb())) continue;
            // Put both where their outlines just overlap (or keep them where
            // they started, if they already did there).
            float t = SphereTimeOfImpact(gap, closing, (1 - CATCH_DEPTH) * (a->Core + b->Core) / CORE_FRACTION);
            if (t > 1) t = 0;
            a->Fraction = std::min(a->Fraction, t);
            b->Fraction = std::min(b->Fraction, t);
        }
    }

    // Fast bodies against everything else (static and kinematic shapes, and
    // bodies not swept pairwise).
    for (Actor* a : swept) {
        float limit = SWEEP_MOTION * a->Core / CORE_FRACTION;
        if (a->SweepMove.length2() <= limit * limit) continue;
        btVector3 to = a->SweepFrom + a->SweepMove;
        SweepCallback cb(a->Rb(), a->SweepFrom, to, a->SweepMove);
        btSphereShape core(a->Core);
        world.convexSweepTest(&core, btTransform(btQuaternion::getIdentity(), a->SweepFrom),
                              btTransform(btQuaternion::getIdentity(), to), cb);
        if (cb.hasHit()) {
            // The core met the surface; back off along the path until the
            // body's own outline is just inside it.
            float move = a->SweepMove.length();
            float radius = a->Core / CORE_FRACTION;
            btVector3 normal = cb.m_hitNormalWorld;
            float facing = normal.length2() > 1e-12f ? std::abs(normal.normalized().dot(a->SweepMove / move)) : 1.0f;
            facing = std::max(facing, 0.2f);
            float margin = (radius - a->Core - CATCH_DEPTH * radius) / facing;
            a->Fraction = std::min(a->Fraction, std::max(0.0f, cb.m_closestHitFraction - margin / move));
        }
    }

    for (Actor* a : swept) {
        if (a->Fraction >= 1) continue;
        // Whatever the arithmetic above met, a body only ever moves back
        // along its own path.
        if (!(a->Fraction >= 0)) a->Fraction = 0;
        // Back to where it meets the surface, velocity untouched: the next
        // internal step sees the contact and bounces it.
        btRigidBody* rb = a->Rb();
        btTransform pose = rb->getWorldTransform();
        pose.setOrigin(a->PrevPose.getOrigin() + (pose.getOrigin() - a->PrevPose.getOrigin()) * a->Fraction);
        rb->setWorldTransform(pose);
        rb->setInterpolationWorldTransform(pose);
        world.updateSingleAabb(rb);
        ++stats.SweptCatches;
    }
}

void PhysicsWorld::Impl::CollectContacts(int substep) {
    auto velocityAt = [](const Actor* actor, const btCollisionObject* object, const btVector3& point) {
        if (!actor->BodyInWorld || object != actor->Rb()) return btVector3(0, 0, 0);
        if (actor->Body->IsKinematic()) return PointVelocity(object, point);
        // Before this internal step resolved the contact: the approach speed.
        return actor->PrevLinear + actor->PrevAngular.cross(point - actor->PrevPose.getOrigin());
    };

    int count = dispatcher.getNumManifolds();
    for (int m = 0; m < count; ++m) {
        btPersistentManifold* manifold = dispatcher.getManifoldByIndexInternal(m);
        int points = manifold->getNumContacts();
        if (points == 0) continue;
        const btCollisionObject* o0 = manifold->getBody0();
        const btCollisionObject* o1 = manifold->getBody1();
        // Bullet keeps the manifold of a pair that fell asleep; such a pair is
        // held over at the end of the step, without a Stay each step.
        if (!o0->isActive() && !o1->isActive()) continue;
        Actor* a0 = ActorOf(o0);
        Actor* a1 = ActorOf(o1);
        if (!a0 || !a1) continue;
        bool trigger = !o0->hasContactResponse() || !o1->hasContactResponse();
        for (int p = 0; p < points; ++p) {
            const btManifoldPoint& pt = manifold->getContactPoint(p);
            bool touching = trigger ? pt.getDistance() < 0 : (pt.getDistance() <= 0 || pt.getAppliedImpulse() > 0);
            if (!touching) continue;
            Collider* c0 = Resolve(o0, pt.m_index0);
            Collider* c1 = Resolve(o1, pt.m_index1);
            if (!c0 || !c1 || c0 == c1) continue;
            bool swap = c1->_serial < c0->_serial;
            PairKey key = swap ? PairKey{c1->_serial, c0->_serial} : PairKey{c0->_serial, c1->_serial};
            auto [it, fresh] = currentIndex.try_emplace(key, current.size());
            if (fresh) {
                PairRecord rec;
                rec.Key = key;
                rec.A = swap ? c1 : c0;
                rec.B = swap ? c0 : c1;
                rec.RefA = rec.A;
                rec.RefB = rec.B;
                rec.ActorA = swap ? a1 : a0;
                rec.ActorB = swap ? a0 : a1;
                rec.Trigger = trigger;
                rec.Substep = substep;
                current.push_back(rec);
            }
            PairRecord& rec = current[it->second];
            // The first internal step of the contact tells how it began.
            if (rec.Substep != substep || rec.PointCount == Collision::MAX_POINTS) continue;
            btVector3 onA = swap ? pt.getPositionWorldOnB() : pt.getPositionWorldOnA();
            btVector3 onB = swap ? pt.getPositionWorldOnA() : pt.getPositionWorldOnB();
            btVector3 normal = swap ? -pt.m_normalWorldOnB : pt.m_normalWorldOnB;
            rec.Points[rec.PointCount++] = {FromBt((onA + onB) * 0.5f), FromBt(normal), pt.getDistance()};
            rec.Impulse += FromBt(normal * pt.getAppliedImpulse());
            if (rec.PointCount == 1) {
                const btCollisionObject* objA = swap ? o1 : o0;
                const btCollisionObject* objB = swap ? o0 : o1;
                rec.RelativeVelocity =
                    FromBt(velocityAt(rec.ActorA, objA, onA) - velocityAt(rec.ActorB, objB, onB));
            }
        }
    }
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

btCollisionObject* PhysicsWorld::Impl::ObjectOf(const Actor* actor, const Collider* c) {
    if (!actor) return nullptr;
    for (Collider* s : actor->Standalone)
        if (s == c) return c->_object.get();
    for (Collider* s : actor->Solids)
        if (s == c) return actor->Rb();
    return nullptr;
}

namespace {

struct PairTouchCallback : btCollisionWorld::ContactResultCallback {
    PairTouchCallback(const Collider* a, const Collider* b, bool trigger) : A(a), B(b), Trigger(trigger) {
        m_closestDistanceThreshold = trigger ? 0 : TOUCH_DISTANCE;
    }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                             const btCollisionObjectWrapper* w1, int, int index1) override {
        const Collider* c0 = Resolve(w0->getCollisionObject(), index0);
        const Collider* c1 = Resolve(w1->getCollisionObject(), index1);
        bool ours = (c0 == A && c1 == B) || (c0 == B && c1 == A);
        if (ours && (Trigger ? cp.getDistance() < 0 : cp.getDistance() <= TOUCH_DISTANCE)) Touching = true;
        return 0;
    }
    const Collider* A;
    const Collider* B;
    bool Trigger;
    bool Touching = false;
};

} // namespace

bool PhysicsWorld::Impl::PairTouching(const PairRecord& pair) {
    btCollisionObject* a = ObjectOf(pair.ActorA, pair.A);
    btCollisionObject* b = ObjectOf(pair.ActorB, pair.B);
    if (!a || !b || !FiltersMeet(a, b)) return false;
    PairTouchCallback cb(pair.A, pair.B, pair.Trigger);
    world.contactPairTest(a, b, cb);
    return cb.Touching;
}

void PhysicsWorld::Impl::FinishStep() {
    std::unordered_map<PairKey, std::size_t, PairKeyHash> previous;
    previous.reserve(pairs.size());
    for (std::size_t i = 0; i < pairs.size(); ++i) previous.emplace(pairs[i].Key, i);

    // Event kinds: 0 enter, 1 stay, 2 exit.
    std::vector<std::pair<int, PairRecord>> events;
    events.reserve(current.size());
    for (const PairRecord& rec : current) events.emplace_back(previous.count(rec.Key) ? 1 : 0, rec);

    std::vector<PairRecord> next = current;
    for (const PairRecord& rec : pairs) {
        if (currentIndex.count(rec.Key)) continue;
        if (!rec.RefA || !rec.RefB) continue;
        btCollisionObject* a = ObjectOf(rec.ActorA, rec.A);
        btCollisionObject* b = ObjectOf(rec.ActorB, rec.B);
        // Two sides at rest are not simulated, so their contact was not seen:
        // it holds unless one of them was moved.
        if (a && b && !a->isActive() && !b->isActive() && FiltersMeet(a, b)) {
            bool moved = rec.ActorA->Moved || rec.ActorB->Moved;
            if (!moved || PairTouching(rec)) {
                next.push_back(rec);
                continue;
            }
        }
        PairRecord exit = rec;
        exit.PointCount = 0;
        exit.RelativeVelocity = exit.Impulse = Vec3(0);
        events.emplace_back(2, exit);
    }
    pairs = std::move(next);
    current.clear();
    currentIndex.clear();
    for (auto& a : actors) a->Moved = false;
    Deliver(events);
}

namespace {

/// Calls `fn` on every listening, enabled component of the collider's object.
template <class Fn> void ForListeners(Collider& self, Fn&& fn) {
    SceneObject& object = self.Owner();
    std::size_t n = object.ComponentCount();
    for (std::size_t i = 0; i < n && i < object.ComponentCount(); ++i) {
        Component* c = object.ComponentAt(i);
        if (!c->IsActiveAndEnabled()) continue;
        auto* listener = dynamic_cast<CollisionListener*>(c);
        if (!listener) continue;
        try {
            fn(*listener);
        } catch (const std::exception& e) {
            Log::Error("a contact handler on '{}' failed: {}", object.Path(), e.what());
        }
    }
}

Collision SeenFrom(const PairRecord& rec, bool fromA) {
    Collision c;
    c.Self = fromA ? rec.A : rec.B;
    c.Other = fromA ? rec.B : rec.A;
    c.OtherBody = c.Other->AttachedRigidbody();
    float sign = fromA ? 1.0f : -1.0f;
    c.RelativeVelocity = rec.RelativeVelocity * sign;
    c.Impulse = rec.Impulse * sign;
    c.PointCount = rec.PointCount;
    for (std::size_t i = 0; i < rec.PointCount; ++i) {
        c.Points[i] = rec.Points[i];
        c.Points[i].Normal *= sign;
    }
    return c;
}

} // namespace

void PhysicsWorld::Impl::Deliver(const std::vector<std::pair<int, PairRecord>>& events) {
    for (const auto& event : events) {
        // Named, not a structured binding: the lambdas below capture it.
        const int kind = event.first;
        const PairRecord& rec = event.second;
        for (int side = 0; side < 2; ++side) {
            Collider* self = (side == 0 ? rec.RefA : rec.RefB).Get();
            Collider* other = (side == 0 ? rec.RefB : rec.RefA).Get();
            // A collider that went away (disabled, destroyed) meanwhile hears nothing.
            if (!self || !other || !self->_world) continue;
            if (rec.Trigger) {
                ForListeners(*self, [&](CollisionListener& l) {
                    if (kind == 0) l.OnTriggerEnter(*other);
                    else if (kind == 1) l.OnTriggerStay(*other);
                    else l.OnTriggerExit(*other);
                });
            } else {
                Collision c = SeenFrom(rec, side == 0);
                ForListeners(*self, [&](CollisionListener& l) {
                    if (kind == 0) l.OnCollisionEnter(c);
                    else if (kind == 1) l.OnCollisionStay(c);
                    else l.OnCollisionExit(c);
                });
            }
        }
    }
}

// --- the world ------------------------------------------------------------------------

PhysicsWorld& PhysicsWorld::Of(Engine& engine) {
    // The engine owns its world through the fixed-step hook; the registry only
    // finds it again, and an expired entry means that engine is gone.
    static std::unordered_map<Engine*, std::weak_ptr<PhysicsWorld>> worlds;
    auto& slot = worlds[&engine];
    if (auto world = slot.lock()) return *world;
    for (auto it = worlds.begin(); it != worlds.end();) {
        if (it->first != &engine && it->second.expired()) it = worlds.erase(it);
        else ++it;
    }
    std::shared_ptr<PhysicsWorld> world(new PhysicsWorld(engine));
    engine.AddFixedStepHook([world](double step) { world->Step(step); });
    worlds[&engine] = world;
    return *world;
}

PhysicsWorld::PhysicsWorld(Engine& engine) : _impl(std::make_unique<Impl>(engine)) {}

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
    for (auto& a : d.actors)
        if (a->BodyInWorld) d.bodies.push_back(a.get());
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

// --- queries ------------------------------------------------------------------------

namespace {

struct RayCollector : btCollisionWorld::RayResultCallback {
    RayCollector(const QueryFilter& filter, bool all, const btVector3& from, const btVector3& to, float length)
        : Filter(filter), All(all), From(from), To(to), Length(length) {}

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return QueryAccepts(static_cast<const btCollisionObject*>(proxy->m_clientObject), Filter);
    }

    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        int index = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        Collider* collider = Resolve(r.m_collisionObject, index);
        if (!collider) return m_closestHitFraction;
        btVector3 normal = normalInWorldSpace ? r.m_hitNormalLocal
                                              : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        RaycastHit hit;
        hit.Point = FromBt(From.lerp(To, r.m_hitFraction));
        hit.Normal = FromBt(normal.safeNormalize());
        hit.Distance = r.m_hitFraction * Length;
        hit.HitCollider = collider;
        hit.HitBody = collider->AttachedRigidbody();
        m_collisionObject = r.m_collisionObject;
        if (All) {
            Hits.push_back(hit);
            return m_closestHitFraction;
        }
        m_closestHitFraction = r.m_hitFraction;
        Hits.assign(1, hit);
        return r.m_hitFraction;
    }

    const QueryFilter& Filter;
    bool All;
    btVector3 From, To;
    float Length;
    std::vector<RaycastHit> Hits;
};

struct OverlapCollector : btCollisionWorld::ContactResultCallback {
    OverlapCollector(const btCollisionObject* query, const QueryFilter& filter) : Query(query), Filter(filter) {}

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return QueryAccepts(static_cast<const btCollisionObject*>(proxy->m_clientObject), Filter);
    }

    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                             const btCollisionObjectWrapper* w1, int, int index1) override {
        if (cp.getDistance() >= 0) return 0;
        bool firstIsQuery = w0->getCollisionObject() == Query;
        const btCollisionObject* other = firstIsQuery ? w1->getCollisionObject() : w0->getCollisionObject();
        Collider* c = Resolve(other, firstIsQuery ? index1 : index0);
        if (c && std::find(Found.begin(), Found.end(), c) == Found.end()) {
            Found.push_back(c);
            Objects.push_back(other);
        }
        return 0;
    }

    const btCollisionObject* Query;
    const QueryFilter& Filter;
    std::vector<Collider*> Found;
    std::vector<const btCollisionObject*> Objects;
};

struct SphereCastCollector : btCollisionWorld::ClosestConvexResultCallback {
    SphereCastCollector(const QueryFilter& filter, const std::vector<const btCollisionObject*>& skip, const btVector3& from,
                        const btVector3& to)
        : ClosestConvexResultCallback(from, to), Filter(filter), Skip(skip) {}

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        return QueryAccepts(object, Filter) && std::find(Skip.begin(), Skip.end(), object) == Skip.end();
    }

    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
        Index = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        return ClosestConvexResultCallback::addSingleResult(r, normalInWorldSpace);
    }

    const QueryFilter& Filter;
    const std::vector<const btCollisionObject*>& Skip;
    int Index = -1;
};

bool Direction(Vec3 direction, Vec3& unit) {
    float length = glm::length(direction);
    if (!(length > 1e-9f) || !std::isfinite(length)) return false;
    unit = direction / length;
    return true;
}

float QueryLength(float maxDistance) {
    return std::isfinite(maxDistance) ? std::clamp(maxDistance, 0.0f, MAX_QUERY_DISTANCE) : MAX_QUERY_DISTANCE;
}

} // namespace

bool PhysicsWorld::Raycast(Vec3 origin, Vec3 direction, RaycastHit& hit, float maxDistance, const QueryFilter& filter) {
    Vec3 unit;
    if (!Direction(direction, unit)) return false;
    _impl->Refresh();
    float length = QueryLength(maxDistance);
    btVector3 from = ToBt(origin), to = ToBt(origin + unit * length);
    RayCollector cb(filter, false, from, to, length);
    _impl->world.rayTest(from, to, cb);
    if (cb.Hits.empty()) return false;
    hit = cb.Hits[0];
    return true;
}

std::vector<RaycastHit> PhysicsWorld::RaycastAll(Vec3 origin, Vec3 direction, float maxDistance,
                                                 const QueryFilter& filter) {
    Vec3 unit;
    if (!Direction(direction, unit)) return {};
    _impl->Refresh();
    float length = QueryLength(maxDistance);
    btVector3 from = ToBt(origin), to = ToBt(origin + unit * length);
    RayCollector cb(filter, true, from, to, length);
    _impl->world.rayTest(from, to, cb);
    std::stable_sort(cb.Hits.begin(), cb.Hits.end(),
                     [](const RaycastHit& a, const RaycastHit& b) { return a.Distance < b.Distance; });
    std::vector<RaycastHit> hits;
    for (const RaycastHit& h : cb.Hits) {
        bool seen = std::any_of(hits.begin(), hits.end(), [&](auto& k) { return k.HitCollider == h.HitCollider; });
        if (!seen) hits.push_back(h);
    }
    return hits;
}

bool PhysicsWorld::SphereCast(Vec3 origin, float radius, Vec3 direction, RaycastHit& hit, float maxDistance,
                              const QueryFilter& filter) {
    Vec3 unit;
    if (!Direction(direction, unit) || !(radius > 0)) return false;
    _impl->Refresh();
    float length = QueryLength(maxDistance);
    btSphereShape sphere(radius);
    btCollisionObject probe;
    probe.setCollisionShape(&sphere);
    probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(origin)));
    OverlapCollector start(&probe, filter);
    _impl->world.contactTest(&probe, start);

    btVector3 from = ToBt(origin), to = ToBt(origin + unit * length);
    SphereCastCollector cb(filter, start.Objects, from, to);
    _impl->world.convexSweepTest(&sphere, btTransform(btQuaternion::getIdentity(), from),
                                 btTransform(btQuaternion::getIdentity(), to), cb);
    if (!cb.hasHit()) return false;
    Collider* collider = Resolve(cb.m_hitCollisionObject, cb.Index);
    if (!collider) return false;
    hit.Point = FromBt(cb.m_hitPointWorld);
    hit.Normal = FromBt(cb.m_hitNormalWorld.safeNormalize());
    hit.Distance = cb.m_closestHitFraction * length;
    hit.HitCollider = collider;
    hit.HitBody = collider->AttachedRigidbody();
    return true;
}

std::vector<Collider*> PhysicsWorld::OverlapSphere(Vec3 center, float radius, const QueryFilter& filter) {
    if (!(radius > 0)) return {};
    _impl->Refresh();
    btSphereShape sphere(radius);
    btCollisionObject probe;
    probe.setCollisionShape(&sphere);
    probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(center)));
    OverlapCollector cb(&probe, filter);
    _impl->world.contactTest(&probe, cb);
    return cb.Found;
}

std::vector<Collider*> PhysicsWorld::OverlapBox(Vec3 center, Vec3 halfExtents, Quat rotation,
                                                const QueryFilter& filter) {
    if (!(halfExtents.x > 0 && halfExtents.y > 0 && halfExtents.z > 0)) return {};
    _impl->Refresh();
    btBoxShape box(ToBt(halfExtents));
    box.setMargin(std::min(0.04f, 0.25f * std::min({halfExtents.x, halfExtents.y, halfExtents.z})));
    btCollisionObject probe;
    probe.setCollisionShape(&box);
    probe.setWorldTransform(Pose(center, glm::normalize(rotation)));
    OverlapCollector cb(&probe, filter);
    _impl->world.contactTest(&probe, cb);
    return cb.Found;
}

} // namespace engine
