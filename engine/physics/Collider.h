#pragma once
// Collision shapes. A collider on an object with a Rigidbody is part of that
// body; a collider on any other object is static (it does not move by physics,
// but follows its object when the game moves it). A trigger collider reports
// overlaps and pushes nothing.
//
// Tag and layer live on the collider. A body with several solid colliders
// filters by the layer of the first of them; keep the layers of one body equal.
// The object's scale scales the shape (spheres by the largest axis).

#include "engine/core/Object.h"
#include "engine/physics/PhysicsMaterial.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class btCollisionShape;
class btCollisionObject;

namespace engine {

class PhysicsWorld;
class Rigidbody;

class Collider : public Component {
public:
    ~Collider() override;

    bool IsTrigger() const { return _isTrigger; }
    void SetTrigger(bool trigger);

    /// Offset of the shape's centre in the object's local space.
    Vec3 Center() const { return _center; }
    void SetCenter(Vec3 center);

    const PhysicsMaterial& Material() const { return _material; }
    /// Takes effect on the next contact.
    void SetMaterial(const PhysicsMaterial& material) { _material = material; }

    /// Collision layer 0..31, filtered through the world's layer matrix.
    int Layer() const { return _layer; }
    /// A layer outside 0..31 is refused (logged, the old one kept).
    void SetLayer(int layer);

    /// Free text the game matches on ("Wall", "Ball").
    std::string Tag;
    bool CompareTag(std::string_view tag) const { return Tag == tag; }

    /// The body this collider is part of (the enabled Rigidbody on its own
    /// object), or nullptr when it is static.
    Rigidbody* AttachedRigidbody() const;

    /// Identifies the collider for the life of the process.
    std::uint64_t Serial() const { return _serial; }

protected:
    Collider();

    void OnEnable() override;
    void OnDisable() override;

    /// The Bullet shape for the given scale of the object, centred on the origin.
    virtual std::unique_ptr<btCollisionShape> MakeShape(Vec3 scale) const = 0;
    /// Radius of a sphere about the centre that surely lies inside the shape;
    /// the world sweeps it to catch fast bodies that would pass through.
    virtual float InnerRadius(Vec3 scale) const = 0;
    /// Sizes changed: the shape is rebuilt before the next step or query.
    void ShapeChanged();

private:
    friend class PhysicsWorld;

    PhysicsWorld* _world = nullptr;
    std::uint64_t _serial;
    std::unique_ptr<btCollisionShape> _shape;
    /// The collider's own collision object: used when it is static or a trigger.
    std::unique_ptr<btCollisionObject> _object;
    PhysicsMaterial _material;
    Vec3 _center{0};
    int _layer = 0;
    bool _isTrigger = false;
};

} // namespace engine
