// The swept test after each internal step: a body that moved far enough to
// skip a surface is put back at its point of impact, its velocity untouched,
// so the next internal step sees the contact and bounces it.
#include "engine/physics/PhysicsWorldImpl.h"

#include <cmath>
#include <limits>

namespace engine {

namespace {

/// An internal step that moves a body further than this share of its inner
/// radius is checked by the swept test; shorter moves cannot skip a surface.
constexpr float SWEEP_MOTION = 0.5f;
/// A caught body is left overlapping what it hit by this share of its radius:
/// the overlap makes the next internal step see (and bounce) the contact,
/// where a mere touch would be ignored and the body carried on into it.
constexpr float CATCH_DEPTH = 0.1f;
/// Swept boxes are grown by this share of the core and this distance beyond
/// it, so rounding in the time of impact never finds a touch between two
/// boxes kept apart.
constexpr float BOX_SLACK = 0.01f;

} // namespace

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
    // `swept` is listed once per fixed step (Step): which bodies are swept
    // cannot change during one.
    for (Actor* a : swept) {
        btRigidBody* rb = a->Rb();
        btVector3 from = a->PrevPose * a->CoreOffset;
        btVector3 to = rb->getWorldTransform() * a->CoreOffset;
        a->SweepFrom = from;
        a->SweepMove = to - from;
        a->Fraction = 1;
    }

    // Swept bodies against each other, by their relative motion: two balls
    // rushing at each other need it even when neither is fast on its own.
    // Sleeping bodies take part as targets. Only pairs whose swept boxes (the
    // path grown by the core, and a little for rounding) overlap can touch, so
    // the boxes are sorted along z (a portrait table's long side, along which
    // fewer of them overlap) and each is compared with those starting before
    // its end; the fractions are minima of times that are never below +0, so
    // neither the axis nor the order of the pairs changes anything.
    // The boxes are laid out in the order the last internal step sorted them
    // into: bodies move little in one, so the list is nearly sorted already.
    if (sweptOrder.size() != swept.size()) {
        sweptOrder.resize(swept.size());
        for (std::size_t i = 0; i < swept.size(); ++i) sweptOrder[i] = static_cast<std::uint32_t>(i);
    }
    sweptBoxes.clear();
    for (std::uint32_t i : sweptOrder) {
        const Actor* a = swept[i];
        btVector3 to = a->SweepFrom + a->SweepMove;
        float grow = a->Core * (1 + BOX_SLACK) + BOX_SLACK;
        SweptBox box;
        box.Low = a->SweepFrom;
        box.Low.setMin(to);
        box.High = a->SweepFrom;
        box.High.setMax(to);
        box.Low -= btVector3(grow, grow, grow);
        box.High += btVector3(grow, grow, grow);
        box.Index = i;
        sweptBoxes.push_back(box);
    }
    // Insertion sort: next to nothing to do on a nearly sorted list.
    for (std::size_t i = 1; i < sweptBoxes.size(); ++i) {
        SweptBox box = sweptBoxes[i];
        std::size_t j = i;
        for (; j > 0 && box.Low.z() < sweptBoxes[j - 1].Low.z(); --j) sweptBoxes[j] = sweptBoxes[j - 1];
        sweptBoxes[j] = box;
    }
    // The starts along z side by side: the scan for each box's neighbours
    // reads little else.
    sweptStarts.resize(sweptBoxes.size());
    for (std::size_t i = 0; i < sweptBoxes.size(); ++i) {
        sweptOrder[i] = sweptBoxes[i].Index;
        sweptStarts[i] = sweptBoxes[i].Low.z();
    }
    for (std::size_t i = 0; i < sweptBoxes.size(); ++i) {
        const SweptBox& first = sweptBoxes[i];
        const float end = first.High.z();
        for (std::size_t j = i + 1; j < sweptBoxes.size() && sweptStarts[j] <= end; ++j) {
            const SweptBox& second = sweptBoxes[j];
            if (second.Low.x() > first.High.x() || first.Low.x() > second.High.x() ||
                second.Low.y() > first.High.y() || first.Low.y() > second.High.y())
                continue;
            // In the order of the list, as every pair was once tested.
            Actor* a = swept[std::min(first.Index, second.Index)];
            Actor* b = swept[std::max(first.Index, second.Index)];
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

} // namespace engine
