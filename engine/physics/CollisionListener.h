#pragma once
// Mix-in for components that want to hear about contacts and trigger volumes
// of their object's colliders:
//
//   class ScoreOnHit : public engine::Component, public engine::CollisionListener {
//       void OnCollisionEnter(const engine::Collision& c) override { ... }
//   };
//
// The calls come after the fixed step's physics, never from inside the
// simulation, so a handler may move, disable or destroy objects (its own
// included). Per pair of colliders and fixed step there is at most one call of
// each kind: Enter on the first step they touch, Stay on each later step they
// still touch, Exit on the first step they no longer do. Both objects hear
// about it, each seeing the other as Other. Disabled components, inactive
// objects and colliders that went away (disabled, destroyed) hear nothing, and
// a pair whose collider went away gets no Exit. A pair at rest (both sides
// asleep or static) is not re-reported each step: it stays in contact without
// Stay calls until something moves.

#include "engine/physics/Collision.h"

namespace engine {

class Collider;

class CollisionListener {
public:
    virtual ~CollisionListener() = default;

    virtual void OnCollisionEnter(const Collision&) {}
    virtual void OnCollisionStay(const Collision&) {}
    virtual void OnCollisionExit(const Collision&) {}

    /// `other` is the collider that entered this object's trigger volume, or
    /// the trigger volume that this object entered.
    virtual void OnTriggerEnter(Collider& /*other*/) {}
    virtual void OnTriggerStay(Collider& /*other*/) {}
    virtual void OnTriggerExit(Collider& /*other*/) {}
};

} // namespace engine
