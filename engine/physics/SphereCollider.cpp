#include "engine/physics/SphereCollider.h"

#include "engine/physics/ShapeMargin.h"

#include <btBulletCollisionCommon.h>

namespace engine {

void SphereCollider::SetRadius(float radius) {
    radius = std::max(radius, 0.0f);
    if (radius == _radius) return;
    _radius = radius;
    ShapeChanged();
}

namespace {
float ScaledRadius(float radius, Vec3 scale) {
    float s = std::max({std::abs(scale.x), std::abs(scale.y), std::abs(scale.z)});
    return std::max(radius * s, bullet::MIN_EXTENT);
}
} // namespace

std::unique_ptr<btCollisionShape> SphereCollider::MakeShape(Vec3 scale) const {
    // A sphere is all margin in Bullet; nothing to fit.
    return std::make_unique<btSphereShape>(ScaledRadius(_radius, scale));
}

float SphereCollider::InnerRadius(Vec3 scale) const { return ScaledRadius(_radius, scale); }

} // namespace engine
