// Contacts and trigger overlaps: collected from Bullet's manifolds after
// each internal step (the first internal step of a contact tells how it
// began), matched against the last step's pairs into enter, stay and exit,
// and delivered to the CollisionListener components of both objects outside
// the simulation.
#include "engine/physics/PhysicsWorldImpl.h"

#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/physics/CollisionListener.h"

#include <algorithm>
#include <exception>
#include <iterator>
#include <optional>
#include <typeinfo>

namespace engine {

using bullet::FromBt;

namespace {

/// A pair of solid colliders counts as touching at this separation or closer
/// when it is checked outside the simulation (a body at rest hovers at about 0).
constexpr float TOUCH_DISTANCE = 0.01f;

} // namespace

namespace {

/// Whether every contact point of the object resolves to one collider,
/// whatever child index it carries.
bool SingleCollider(const btCollisionObject* object, const Actor* actor) {
    return object->getUserIndex() != BODY_INDEX || actor->Solids.size() <= 1;
}

} // namespace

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
        // A pair recorded by an earlier internal step takes nothing more from
        // its manifold; for objects whose every point names the same
        // collider, the manifold's place remembers the record.
        if (static_cast<std::size_t>(m) >= manifoldRecords.size()) manifoldRecords.resize(m + 1);
        ManifoldRecord& seen = manifoldRecords[m];
        if (seen.Body0 == o0 && seen.Body1 == o1 && current[seen.Record].Substep != substep) continue;
        bool oneCollider = SingleCollider(o0, a0) && SingleCollider(o1, a1);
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
            auto [index, fresh] = currentIndex.TryEmplace(key, current.size());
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
                current.push_back(std::move(rec));
            }
            if (oneCollider) seen = {o0, o1, index};
            PairRecord& rec = current[index];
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
    // The step's containers keep their room from step to step; a handler
    // that steps the world again gets fresh ones.
    auto previous = std::move(previousIndex);
    auto events = std::move(stepEvents);
    auto next = std::move(nextPairs);
    previous.Clear();
    events.clear();
    next.clear();

    for (std::size_t i = 0; i < pairs.size(); ++i) previous.TryEmplace(pairs[i].Key, i);

    // Event kinds: 0 enter, 1 stay, 2 exit.
    events.reserve(current.size());
    for (const PairRecord& rec : current) events.emplace_back(previous.Contains(rec.Key) ? 1 : 0, rec);

    // The step's records and the last step's are dropped below: what carries
    // on is moved, not copied.
    next.assign(std::make_move_iterator(current.begin()), std::make_move_iterator(current.end()));
    for (PairRecord& rec : pairs) {
        if (currentIndex.Contains(rec.Key)) continue;
        if (!rec.RefA || !rec.RefB) continue;
        btCollisionObject* a = ObjectOf(rec.ActorA, rec.A);
        btCollisionObject* b = ObjectOf(rec.ActorB, rec.B);
        // Two sides at rest are not simulated, so their contact was not seen:
        // it holds unless one of them was moved.
        if (a && b && !a->isActive() && !b->isActive() && FiltersMeet(a, b)) {
            bool moved = rec.ActorA->Moved || rec.ActorB->Moved;
            if (!moved || PairTouching(rec)) {
                next.push_back(std::move(rec));
                continue;
            }
        }
        auto& exit = events.emplace_back(2, std::move(rec)).second;
        exit.PointCount = 0;
        exit.RelativeVelocity = exit.Impulse = Vec3(0);
    }
    std::swap(pairs, next);
    current.clear();
    currentIndex.Clear();
    for (auto& a : actors) a->Moved = false;
    Deliver(events);
    // Emptied now, so no record holds on to its colliders until the next step.
    events.clear();
    next.clear();
    previousIndex = std::move(previous);
    stepEvents = std::move(events);
    nextPairs = std::move(next);
}

namespace {

/// Calls `fn` on every listening, enabled component of the collider's object.
/// What a type is to delivery is learnt once per type (`types`): the cast
/// walks the type's bases by name, and every contact asks it of every
/// component on both sides. A listener part sits at the same place in every
/// object of one type, so its place is kept, not the cast's answer.
template <class Fn>
void ForListeners(Collider& self, std::vector<PhysicsWorld::Impl::ListenerType>& types, CollisionListener::Hook hook,
                  Fn&& fn) {
    SceneObject& object = self.Owner();
    std::size_t n = object.ComponentCount();
    for (std::size_t i = 0; i < n && i < object.ComponentCount(); ++i) {
        Component* c = object.ComponentAt(i);
        // The type first: most components do not listen, and their enabled
        // flag is one more read from memory.
        const std::type_info* type = &typeid(*c);
        auto known = std::find_if(types.begin(), types.end(), [&](const auto& t) { return t.Type == type; });
        if (known == types.end()) {
            auto* found = dynamic_cast<CollisionListener*>(c);
            std::ptrdiff_t offset = found ? reinterpret_cast<char*>(found) - reinterpret_cast<char*>(c) : 0;
            known = types.insert(types.end(), {type, found != nullptr, offset});
        }
        if (!known->Listens || !c->IsActiveAndEnabled()) continue;
        auto* listener = reinterpret_cast<CollisionListener*>(reinterpret_cast<char*>(c) + known->Offset);
        if (!listener->MayHear(hook)) continue;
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
                auto hook = kind == 0   ? CollisionListener::TRIGGER_ENTER
                            : kind == 1 ? CollisionListener::TRIGGER_STAY
                                        : CollisionListener::TRIGGER_EXIT;
                ForListeners(*self, listenerTypes, hook, [&](CollisionListener& l) {
                    if (kind == 0) l.OnTriggerEnter(*other);
                    else if (kind == 1) l.OnTriggerStay(*other);
                    else l.OnTriggerExit(*other);
                });
            } else {
                auto hook = kind == 0   ? CollisionListener::COLLISION_ENTER
                            : kind == 1 ? CollisionListener::COLLISION_STAY
                                        : CollisionListener::COLLISION_EXIT;
                // Made for the first listener that hears it: most contacts
                // (a ball on the floor) have none on one side or both.
                std::optional<Collision> c;
                ForListeners(*self, listenerTypes, hook, [&](CollisionListener& l) {
                    if (!c) c.emplace(SeenFrom(rec, side == 0));
                    if (kind == 0) l.OnCollisionEnter(*c);
                    else if (kind == 1) l.OnCollisionStay(*c);
                    else l.OnCollisionExit(*c);
                });
            }
        }
    }
}

} // namespace engine
