#pragma once
// Inputs and results of the world's queries (rays, sweeps, overlaps).

#include "engine/math/Math.h"

#include <cstdint>

namespace engine {

class Collider;
class Rigidbody;
class SceneObject;

struct QueryFilter {
    /// Layers the query can hit (bit n = layer n).
    std::uint32_t LayerMask = 0xFFFFFFFFu;
    /// Trigger volumes are skipped unless this is set.
    bool IncludeTriggers = false;
    /// Colliders of this object are skipped (the caster itself).
    const SceneObject* Ignore = nullptr;
};

struct RaycastHit {
    Vec3 Point{0};
    /// Surface normal at the hit, facing the caster.
    Vec3 Normal{0};
    /// Along the cast, from its origin.
    float Distance = 0;
    Collider* HitCollider = nullptr;
    /// The collider's body, or nullptr for a static collider.
    Rigidbody* HitBody = nullptr;
};

} // namespace engine
