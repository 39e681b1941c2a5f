#include "engine/physics/BoxCollider.h"

#include "engine/physics/BulletMath.h"
#include "engine/physics/ShapeMargin.h"

#include <btBulletCollisionCommon.h>

namespace engine {

void BoxCollider::SetSize(Vec3 size) {
    size = glm::max(size, Vec3(0));
    if (size == _size) return;
    _size = size;
    ShapeChanged();
}

namespace {
Vec3 HalfExtents(Vec3 size, Vec3 scale) { return glm::max(glm::abs(size * scale) * 0.5f, Vec3(bullet::MIN_EXTENT)); }
} // namespace

std::unique_ptr<btCollisionShape> BoxCollider::MakeShape(Vec3 scale) const {
    Vec3 half = HalfExtents(_size, scale);
    auto box = std::make_unique<btBoxShape>(bullet::ToBt(half));
    bullet::FitMargin(*box, std::min({half.x, half.y, half.z}));
    return box;
}

float BoxCollider::InnerRadius(Vec3 scale) const {
    Vec3 half = HalfExtents(_size, scale);
    return std::min({half.x, half.y, half.z});
}

} // namespace engine
