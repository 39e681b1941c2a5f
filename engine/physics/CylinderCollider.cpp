#include "engine/physics/CylinderCollider.h"

#include "engine/physics/ShapeMargin.h"

#include <btBulletCollisionCommon.h>

namespace engine {

void CylinderCollider::SetRadius(float radius) {
    radius = std::max(radius, 0.0f);
    if (radius == _radius) return;
    _radius = radius;
    ShapeChanged();
}

void CylinderCollider::SetHeight(float height) {
    height = std::max(height, 0.0f);
    if (height == _height) return;
    _height = height;
    ShapeChanged();
}

namespace {
struct Extents {
    float Radius, HalfHeight;
};
Extents Scaled(float radius, float height, Vec3 scale) {
    float r = radius * std::max(std::abs(scale.x), std::abs(scale.z));
    return {std::max(r, bullet::MIN_EXTENT), std::max(0.5f * height * std::abs(scale.y), bullet::MIN_EXTENT)};
}
} // namespace

std::unique_ptr<btCollisionShape> CylinderCollider::MakeShape(Vec3 scale) const {
    auto e = Scaled(_radius, _height, scale);
    auto cylinder = std::make_unique<btCylinderShape>(btVector3(e.Radius, e.HalfHeight, e.Radius));
    bullet::FitMargin(*cylinder, std::min(e.Radius, e.HalfHeight));
    return cylinder;
}

float CylinderCollider::InnerRadius(Vec3 scale) const {
    auto e = Scaled(_radius, _height, scale);
    return std::min(e.Radius, e.HalfHeight);
}

} // namespace engine
