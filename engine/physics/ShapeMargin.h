#pragma once
// Engine-internal: Bullet's convex shapes keep a collision margin inside their
// outline; a thin box must not have a margin thicker than itself.

#include <BulletCollision/CollisionShapes/btConvexInternalShape.h>

#include <algorithm>

namespace engine::bullet {

constexpr float DEFAULT_MARGIN = 0.04f;

inline void FitMargin(btConvexInternalShape& shape, float smallestHalfExtent) {
    shape.setMargin(std::min(DEFAULT_MARGIN, 0.25f * smallestHalfExtent));
}

/// Smallest size a shape is built with, so that a zero size stays a valid shape.
constexpr float MIN_EXTENT = 1e-4f;

} // namespace engine::bullet
