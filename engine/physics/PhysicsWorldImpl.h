#pragma once
// Engine-internal: what the files of the physics world share. The world's
// record of each scene object (Actor), the pairs in contact (PairRecord) and
// the Bullet objects behind it all (PhysicsWorld::Impl), whose work is split
// by concept: WorldBuilding.cpp (objects into Bullet), WorldStepping.cpp (the
// fixed step), SweptTest.cpp (fast bodies), ContactDelivery.cpp (contact and
// trigger events) and WorldQueries.cpp (rays, sweeps, overlaps). Only those
// files include it, so no Bullet header reaches game code.

#include "engine/physics/BulletMath.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/DynamicsWorld.h"
#include "engine/physics/PairIndex.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereContacts.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <vector>

namespace engine {

class Engine;
class SceneObject;
class Transform;

/// Share of a body's inner radius that the swept test moves along its path.
/// Smaller than the shape, so a body sliding along a surface it touches is
/// not mistaken for one going through it.
inline constexpr float CORE_FRACTION = 0.75f;
/// User index of a body's collision object; colliders' own objects carry their
/// index in the actor's Standalone list.
inline constexpr int BODY_INDEX = -1;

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
    /// Solids[0] when it is the only one (a ball), kept beside the actor:
    /// every contact point asks for it, and the list's own storage is one
    /// more fetch from memory.
    Collider* SoleSolid = nullptr;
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

using Actor = PhysicsWorld::Actor;

inline Actor* ActorOf(const btCollisionObject* object) { return static_cast<Actor*>(object->getUserPointer()); }

/// The collider behind a collision object and (for a body's compound shape)
/// the child index Bullet reports.
inline Collider* Resolve(const btCollisionObject* object, int childIndex) {
    Actor* actor = ActorOf(object);
    if (!actor) return nullptr;
    int slot = object->getUserIndex();
    if (slot == BODY_INDEX) {
        if (actor->SoleSolid) return actor->SoleSolid;
        if (actor->Solids.empty()) return nullptr;
        if (childIndex < 0 || childIndex >= static_cast<int>(actor->Solids.size())) childIndex = 0;
        return actor->Solids[childIndex];
    }
    return slot >= 0 && slot < static_cast<int>(actor->Standalone.size()) ? actor->Standalone[slot] : nullptr;
}

inline btVector3 PointVelocity(const btCollisionObject* object, const btVector3& point) {
    const btRigidBody* body = btRigidBody::upcast(object);
    if (!body) return {0, 0, 0};
    return body->getVelocityInLocalPoint(point - body->getCenterOfMassPosition());
}

/// Friction and bounce of each new or refreshed contact point (Bullet's
/// contact-added callback; see WorldStepping.cpp).
bool CombineMaterials(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                      const btCollisionObjectWrapper* w1, int, int index1);

inline bool FiltersMeet(const btCollisionObject* a, const btCollisionObject* b) {
    const btBroadphaseProxy* pa = a->getBroadphaseHandle();
    const btBroadphaseProxy* pb = b->getBroadphaseHandle();
    if (!pa || !pb) return false;
    return (pa->m_collisionFilterGroup & pb->m_collisionFilterMask) &&
           (pb->m_collisionFilterGroup & pa->m_collisionFilterMask);
}

inline std::uint32_t LayerBit(int layer) { return 1u << layer; }

inline bool ValidLayer(int layer) { return layer >= 0 && layer < PhysicsWorld::LAYER_COUNT; }

/// Bullet's filter fields are signed ints; the bit pattern is what counts.
inline int AsFilter(std::uint32_t bits) { return static_cast<int>(bits); }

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

/// The Bullet world of one PhysicsWorld and the records kept beside it.
struct PhysicsWorld::Impl {
    explicit Impl(Engine& e) : engine(e), dispatcher(&config), world(&dispatcher, &broadphase, &solver, &config) {
        std::fill(std::begin(masks), std::end(masks), ALL_LAYERS);
        world.setGravity(bullet::ToBt(gravity));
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
    bullet::DynamicsWorld world;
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
    PairIndex currentIndex;
    /// By a manifold's place in the dispatcher's list: the objects it was
    /// last seen with in this fixed step and their record in `current`.
    /// Emptied before each step.
    struct ManifoldRecord {
        const btCollisionObject* Body0 = nullptr;
        const btCollisionObject* Body1 = nullptr;
        std::size_t Record = 0;
    };
    std::vector<ManifoldRecord> manifoldRecords;
    /// FinishStep's own containers, kept for their room.
    PairIndex previousIndex;
    std::vector<std::pair<int, PairRecord>> stepEvents;
    std::vector<PairRecord> nextPairs;
    /// What each component type met so far is to contact delivery: whether
    /// it listens, and where its listener part sits within it.
    struct ListenerType {
        const std::type_info* Type;
        bool Listens;
        /// From the component to its CollisionListener part (either way).
        std::ptrdiff_t Offset;
    };
    std::vector<ListenerType> listenerTypes;

    std::vector<Actor*> bodies;
    /// Bodies the swept test follows (dynamic, with a core), listed once per
    /// fixed step.
    std::vector<Actor*> swept;
    /// The box a swept body's core covers over the internal step; Index is
    /// its place in `swept`.
    struct SweptBox {
        btVector3 Low, High;
        std::uint32_t Index;
    };
    std::vector<SweptBox> sweptBoxes;
    /// Each sorted box's start along the sorting axis.
    std::vector<float> sweptStarts;
    /// The boxes' order after the last sort, as places in `swept`.
    std::vector<std::uint32_t> sweptOrder;
    /// The world pose of the parent last met by SyncPose in this Refresh.
    struct ParentPose {
        const Transform* Parent = nullptr;
        Mat4 World{1.0f};
        Quat Rotation{1, 0, 0, 0};
        Vec3 Scale{1};
    };
    ParentPose parentPose;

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
        actor.SoleSolid = nullptr;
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

} // namespace engine
