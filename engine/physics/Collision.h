#pragma once
// What a contact tells the two objects that take part in it.

#include "engine/math/Math.h"

#include <cstddef>
#include <span>

namespace engine {

class Collider;
class Rigidbody;
class SceneObject;

struct ContactPoint {
    /// World position, halfway between the two surfaces.
    Vec3 Point{0};
    /// Unit normal pointing from the other collider towards this one (the way
    /// this one is pushed).
    Vec3 Normal{0};
    /// Distance between the surfaces; negative while they overlap.
    float Separation = 0;
};

/// A contact between two colliders, seen from one of them. Valid during the
/// handler call only; keep Ref<> to the colliders if you need them later.
struct Collision {
    static constexpr std::size_t MAX_POINTS = 4;

    /// The collider of the object that receives this.
    Collider* Self = nullptr;
    /// The collider touched.
    Collider* Other = nullptr;
    /// The body of the other collider; nullptr for a static collider.
    Rigidbody* OtherBody = nullptr;
    /// Velocity of this side minus the other at the contact, just before the
    /// internal step in which they touched (a ball hitting a wall: the ball's
    /// incoming velocity). Zero on exit.
    Vec3 RelativeVelocity{0};
    /// Impulse the other side applied to this one over that internal step.
    Vec3 Impulse{0};

    ContactPoint Points[MAX_POINTS];
    std::size_t PointCount = 0;
    std::span<const ContactPoint> Contacts() const { return {Points, PointCount}; }

    SceneObject& OtherObject() const;
};

} // namespace engine
