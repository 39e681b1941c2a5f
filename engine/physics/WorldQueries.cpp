// The world's queries: rays (nearest hit, or every collider along the ray),
// sphere sweeps and overlap tests, each through its own Bullet collector.
// They first bring the world up to date, so they see the objects where the
// game has put them.
#include "engine/physics/PhysicsWorldImpl.h"

#include <cmath>

namespace engine {

using bullet::FromBt;
using bullet::Pose;
using bullet::ToBt;

namespace {

/// Whether a query with this filter sees the object.
bool QueryAccepts(const btCollisionObject* object, const QueryFilter& filter) {
    Actor* actor = ActorOf(object);
    if (!actor) return false;
    if (filter.Ignore && actor->Object == filter.Ignore) return false;
    if (!filter.IncludeTriggers && !object->hasContactResponse()) return false;
    const btBroadphaseProxy* proxy = object->getBroadphaseHandle();
    // The object's filter group is read as layer bits: group 4 passes a LayerMask of 6 (4 & 6 = 4)
    // but not one of 3 (4 & 3 = 0). An object without a broadphase proxy is not in the world and
    // is refused.
    return proxy && (static_cast<std::uint32_t>(proxy->m_collisionFilterGroup) & filter.LayerMask);
}

/// Rays and sweeps of unlimited length stop here.
constexpr float MAX_QUERY_DISTANCE = 1e5f;

// Serves both ray queries. With All set it keeps every hit Bullet reports; otherwise each accepted
// hit replaces the previous one and shortens the ray. Filter is a reference, so the collector must
// not outlive the caller's filter.
struct RayCollector : btCollisionWorld::RayResultCallback {
    RayCollector(const QueryFilter& filter, bool all, const btVector3& from, const btVector3& to, float length)
        : Filter(filter), All(all), From(from), To(to), Length(length) {}

    // Replaces Bullet's own group and mask test, so the callback's inherited filter fields have no
    // effect here.
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return QueryAccepts(static_cast<const btCollisionObject*>(proxy->m_clientObject), Filter);
    }

    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        // For a compound shape Bullet passes the child's index in m_triangleIndex, which lets
        // Resolve tell apart several colliders on one object. -1 means there is no such part.
        int index = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        Collider* collider = Resolve(r.m_collisionObject, index);
        // Handing back the unchanged fraction ignores this hit without shortening the ray, so
        // colliders behind it can still be found.
        if (!collider) return m_closestHitFraction;
        btVector3 normal = normalInWorldSpace ? r.m_hitNormalLocal
                                              : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        RaycastHit hit;
        // The hit fraction runs from 0 at From to 1 at To. On a ray 10 long, a fraction of 0.25
        // puts the point a quarter of the way along and gives a Distance of 2.5.
        hit.Point = FromBt(From.lerp(To, r.m_hitFraction));
        hit.Normal = FromBt(normal.safeNormalize());
        hit.Distance = r.m_hitFraction * Length;
        hit.HitCollider = collider;
        hit.HitBody = collider->AttachedRigidbody();
        m_collisionObject = r.m_collisionObject;
        // Leaving m_closestHitFraction alone keeps farther objects in play. One collider may be
        // pushed several times, for instance for several triangles of a mesh; RaycastAll removes
        // the repeats.
        if (All) {
            Hits.push_back(hit);
            return m_closestHitFraction;
        }
        // Bullet drops candidates beyond this fraction, so a later call is for a hit at least as
        // near and may overwrite the stored one.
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

// Lists each collider once, in the order its first penetrating point is reported. Objects runs
// parallel to Found: two colliders sharing one Bullet object enter that object twice.
struct OverlapCollector : btCollisionWorld::ContactResultCallback {
    OverlapCollector(const btCollisionObject* query, const QueryFilter& filter) : Query(query), Filter(filter) {}

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return QueryAccepts(static_cast<const btCollisionObject*>(proxy->m_clientObject), Filter);
    }

    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                             const btCollisionObjectWrapper* w1, int, int index1) override {
        // Bullet also reports points of shapes that are merely close. Only a negative distance is
        // penetration, so shapes that just touch, at exactly 0, do not overlap.
        if (cp.getDistance() >= 0) return 0;
        // The query object can arrive on either side of the pair, so the other object and its
        // index must be taken from the opposite side.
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

/// Whether anything OverlapCollector would list is there: the first one
/// found ends the test.
struct ClearCollector : btCollisionWorld::ContactResultCallback {
    ClearCollector(const btCollisionObject* query, const QueryFilter& filter) : Query(query), Filter(filter) {}

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        // Once Taken is set every remaining object is refused here, before its shapes are tested.
        // This is what makes the early end work, as the return value of addSingleResult does not
        // stop contactTest.
        return !Taken && QueryAccepts(static_cast<const btCollisionObject*>(proxy->m_clientObject), Filter);
    }

    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                             const btCollisionObjectWrapper* w1, int, int index1) override {
        if (cp.getDistance() >= 0) return 0;
        bool firstIsQuery = w0->getCollisionObject() == Query;
        const btCollisionObject* other = firstIsQuery ? w1->getCollisionObject() : w0->getCollisionObject();
        if (Resolve(other, firstIsQuery ? index1 : index0)) Taken = true;
        return 0;
    }

    const btCollisionObject* Query;
    const QueryFilter& Filter;
    bool Taken = false;
};

// The base class keeps the nearest hit's object, point, normal and fraction; this adds the part
// index that Resolve needs and leaves out the objects in Skip. Both references must outlive the
// sweep.
struct SphereCastCollector : btCollisionWorld::ClosestConvexResultCallback {
    SphereCastCollector(const QueryFilter& filter, const std::vector<const btCollisionObject*>& skip, const btVector3& from,
                        const btVector3& to)
        : ClosestConvexResultCallback(from, to), Filter(filter), Skip(skip) {}

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        // Skipping works on whole Bullet objects: if the sphere starts inside one collider of an
        // object, the other colliders on that object are passed through as well.
        return QueryAccepts(object, Filter) && std::find(Skip.begin(), Skip.end(), object) == Skip.end();
    }

    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
        // Overwriting is right because the sweep reports only hits no farther than the current
        // nearest, so Index belongs to the same hit the base class stores on the next line.
        Index = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        return ClosestConvexResultCallback::addSingleResult(r, normalInWorldSpace);
    }

    const QueryFilter& Filter;
    const std::vector<const btCollisionObject*>& Skip;
    int Index = -1;
};

// Normalises a direction, for example (0, 3, 4) of length 5 to (0, 0.6, 0.8). Returns false and
// leaves `unit` untouched for a zero, tiny, infinite or NaN vector; the negated comparison is what
// catches NaN.
bool Direction(Vec3 direction, Vec3& unit) {
    float length = glm::length(direction);
    if (!(length > 1e-9f) || !std::isfinite(length)) return false;
    unit = direction / length;
    return true;
}

// A negative distance becomes 0 and 250000 becomes 100000. Infinity and NaN both count as
// unlimited and give the maximum, which keeps the end point of the ray finite.
float QueryLength(float maxDistance) {
    return std::isfinite(maxDistance) ? std::clamp(maxDistance, 0.0f, MAX_QUERY_DISTANCE) : MAX_QUERY_DISTANCE;
}

} // namespace

// Returns false, with `hit` left as it was, when the direction is unusable or nothing is struck.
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
    // Sorting has to come before the repeats are dropped, so that the hit kept for each collider
    // is its nearest. Hits A at 7, B at 3 and A at 2 become A at 2, then B at 3. Equal distances
    // keep the order Bullet reported them in.
    std::stable_sort(cb.Hits.begin(), cb.Hits.end(),
                     [](const RaycastHit& a, const RaycastHit& b) { return a.Distance < b.Distance; });
    std::vector<RaycastHit> hits;
    for (const RaycastHit& h : cb.Hits) {
        bool seen = std::any_of(hits.begin(), hits.end(), [&](auto& k) { return k.HitCollider == h.HitCollider; });
        if (!seen) hits.push_back(h);
    }
    return hits;
}

// Works in two passes: an overlap test at the origin finds the objects the sphere already
// penetrates, then the sweep runs without them. Colliders overlapped at the start are therefore
// not reported as hits. `hit` is written only on success.
bool PhysicsWorld::SphereCast(Vec3 origin, float radius, Vec3 direction, RaycastHit& hit, float maxDistance,
                              const QueryFilter& filter) {
    Vec3 unit;
    if (!Direction(direction, unit) || !(radius > 0)) return false;
    _impl->Refresh();
    float length = QueryLength(maxDistance);
    btSphereShape sphere(radius);
    // The probe is never added to the world; contactTest only needs its shape and pose. It points
    // at the local sphere, so both live just for this call.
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
    // This is how far the sphere's centre travels before contact, not the distance from the origin
    // to hit.Point.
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

// Returns the index of the first centre whose sphere penetrates nothing the filter accepts, or
// centres.size() when all are taken or the list is empty. With centres 0 and 1 blocked and 2 free,
// the result is 2 and later centres are not tested.
std::size_t PhysicsWorld::FirstClearSphere(const std::vector<Vec3>& centres, float radius, const QueryFilter& filter) {
    // OverlapSphere finds nothing with such a radius, so the first is clear.
    if (!(radius > 0)) return 0;
    _impl->Refresh();
    btSphereShape sphere(radius);
    for (std::size_t i = 0; i < centres.size(); ++i) {
        // The shape is shared by all the tests, but the probe and the collector are new for each
        // centre, so Taken starts out false each time.
        btCollisionObject probe;
        probe.setCollisionShape(&sphere);
        probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(centres[i])));
        ClearCollector cb(&probe, filter);
        _impl->world.contactTest(&probe, cb);
        if (!cb.Taken) return i;
    }
    return centres.size();
}

std::vector<Collider*> PhysicsWorld::OverlapBox(Vec3 center, Vec3 halfExtents, Quat rotation,
                                                const QueryFilter& filter) {
    // One zero, negative or NaN half extent is enough to give an empty result.
    if (!(halfExtents.x > 0 && halfExtents.y > 0 && halfExtents.z > 0)) return {};
    _impl->Refresh();
    btBoxShape box(ToBt(halfExtents));
    // The margin is a quarter of the thinnest half extent, capped at 0.04: a half extent of 0.1
    // gives 0.025, and 1 gives 0.04. This keeps the margin well inside even a very thin box.
    box.setMargin(std::min(0.04f, 0.25f * std::min({halfExtents.x, halfExtents.y, halfExtents.z})));
    btCollisionObject probe;
    probe.setCollisionShape(&box);
    probe.setWorldTransform(Pose(center, glm::normalize(rotation)));
    OverlapCollector cb(&probe, filter);
    _impl->world.contactTest(&probe, cb);
    return cb.Found;
}

} // namespace engine
