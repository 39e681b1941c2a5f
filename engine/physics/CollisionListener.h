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
// about it, each seeing the other as Other. A hook left as this class's own
// is called at most once per listener: it marks itself, and the world calls it
// no more (so an override must not call the base version). Disabled components, inactive
// objects and colliders that went away (disabled, destroyed) hear nothing, and
// a pair whose collider went away gets no Exit. A pair at rest (both sides
// asleep or static) is not re-reported each step: it stays in contact without
// Stay calls until something moves.

#include "engine/physics/Collision.h"

#include <cstdint>

namespace engine {

class Collider;

class CollisionListener {
public:
    enum Hook : std::uint8_t {
        COLLISION_ENTER = 1,
        COLLISION_STAY = 2,
        COLLISION_EXIT = 4,
        TRIGGER_ENTER = 8,
        TRIGGER_STAY = 16,
        TRIGGER_EXIT = 32,
    };

    virtual ~CollisionListener() = default;

    virtual void OnCollisionEnter(const Collision&) { _baseHooks |= COLLISION_ENTER; }
    virtual void OnCollisionStay(const Collision&) { _baseHooks |= COLLISION_STAY; }
    virtual void OnCollisionExit(const Collision&) { _baseHooks |= COLLISION_EXIT; }

    /// `other` is the collider that entered this object's trigger volume, or
    /// the trigger volume that this object entered.
    virtual void OnTriggerEnter(Collider& /*other*/) { _baseHooks |= TRIGGER_ENTER; }
    virtual void OnTriggerStay(Collider& /*other*/) { _baseHooks |= TRIGGER_STAY; }
    virtual void OnTriggerExit(Collider& /*other*/) { _baseHooks |= TRIGGER_EXIT; }

    /// False once `hook` was found to be this class's own, which does nothing.
    bool MayHear(Hook hook) const { return (_baseHooks & hook) == 0; }

private:
    std::uint8_t _baseHooks = 0;
};

} // namespace engine
