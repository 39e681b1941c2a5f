#include "engine/physics/Collider.h"

#include "engine/core/Log.h"
#include "engine/physics/Collision.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

#include <btBulletCollisionCommon.h>

namespace engine {
namespace {
// Main thread only, like every component operation.
std::uint64_t g_nextSerial = 0;
} // namespace

SceneObject& Collision::OtherObject() const { return Other->Owner(); }

Collider::Collider() : _serial(++g_nextSerial) {}

Collider::~Collider() {
    if (_world) _world->Unregister(*this);
}

void Collider::SetTrigger(bool trigger) {
    if (trigger == _isTrigger) return;
    _isTrigger = trigger;
    if (_world) _world->MarkDirty(Owner());
}

void Collider::SetCenter(Vec3 center) {
    if (center == _center) return;
    _center = center;
    ShapeChanged();
}

void Collider::SetLayer(int layer) {
    if (layer < 0 || layer >= PhysicsWorld::LAYER_COUNT) {
        Log::Error("collider on '{}': layer {} refused, layers run from 0 to {}; keeping layer {}", Owner().Path(),
                   layer, PhysicsWorld::LAYER_COUNT - 1, _layer);
        return;
    }
    if (layer == _layer) return;
    _layer = layer;
    if (_world) _world->MarkDirty(Owner());
}

Rigidbody* Collider::AttachedRigidbody() const {
    // Asked for every contact delivered: a walk over the components, without
    // the list GetComponents would make. A destroyed body has left its world.
    const SceneObject& object = Owner();
    for (std::size_t i = 0; i < object.ComponentCount(); ++i)
        if (auto* body = dynamic_cast<Rigidbody*>(object.ComponentAt(i)); body && body->_world) return body;
    return nullptr;
}

void Collider::OnEnable() {
    _world = &PhysicsWorld::Of(GetEngine());
    _world->Register(*this);
}

void Collider::OnDisable() {
    if (_world) _world->Unregister(*this);
    _world = nullptr;
}

void Collider::ShapeChanged() {
    if (_world) _world->MarkDirty(Owner());
}

} // namespace engine
