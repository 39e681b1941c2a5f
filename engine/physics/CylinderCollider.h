#pragma once

#include "engine/physics/Collider.h"

namespace engine {

/// An upright cylinder: its axis is the object's local Y axis.
class CylinderCollider : public Collider {
public:
    CylinderCollider(float radius = 0.5f, float height = 1) : _radius(radius), _height(height) {}

    float Radius() const { return _radius; }
    float Height() const { return _height; }
    void SetRadius(float radius);
    void SetHeight(float height);

protected:
    std::unique_ptr<btCollisionShape> MakeShape(Vec3 scale) const override;
    float InnerRadius(Vec3 scale) const override;

private:
    float _radius;
    float _height;
};

} // namespace engine
