#pragma once

#include "engine/physics/Collider.h"

namespace engine {

class BoxCollider : public Collider {
public:
    explicit BoxCollider(Vec3 size = {1, 1, 1}) : _size(size) {}

    /// Full edge lengths in the object's local units.
    Vec3 Size() const { return _size; }
    void SetSize(Vec3 size);

protected:
    std::unique_ptr<btCollisionShape> MakeShape(Vec3 scale) const override;
    float InnerRadius(Vec3 scale) const override;

private:
    Vec3 _size;
};

} // namespace engine
