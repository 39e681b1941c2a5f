#pragma once

#include "engine/physics/Collider.h"

namespace engine {

class SphereCollider : public Collider {
public:
    explicit SphereCollider(float radius = 0.5f) : _radius(radius) {}

    float Radius() const { return _radius; }
    /// Radius in the object's local units; negative values count as 0.
    void SetRadius(float radius);

protected:
    std::unique_ptr<btCollisionShape> MakeShape(Vec3 scale) const override;
    float InnerRadius(Vec3 scale) const override;

private:
    float _radius;
};

} // namespace engine
