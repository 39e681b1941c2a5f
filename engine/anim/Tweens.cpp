#include "engine/anim/Tweens.h"

#include "engine/core/Engine.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"

#include <glm/gtc/quaternion.hpp>

#include <cmath>

namespace engine {

using P = Tween::Property;

std::shared_ptr<Tween> Tweens::Make(Tween::Property property, double duration) {
    auto t = std::make_shared<Tween>();
    t->_property = property;
    t->_duration = std::isfinite(duration) ? std::max(duration, 0.0) : 0.0;
    t->_hasTarget = true;
    return t;
}

TweenHandle Tweens::AddTo(Engine& engine, std::shared_ptr<Tween> t) { return TweenRunner::Of(engine).Add(std::move(t)); }

TweenHandle Tweens::Move(SceneObject& object, Vec3 to, double duration) {
    auto t = Make(P::Position, duration);
    t->_object = &object;
    t->_to = to;
    return AddTo(object.GetEngine(), std::move(t));
}

TweenHandle Tweens::MoveLocal(SceneObject& object, Vec3 to, double duration) {
    auto t = Make(P::LocalPosition, duration);
    t->_object = &object;
    t->_to = to;
    return AddTo(object.GetEngine(), std::move(t));
}

TweenHandle Tweens::Scale(SceneObject& object, Vec3 to, double duration) {
    auto t = Make(P::LocalScale, duration);
    t->_object = &object;
    t->_to = to;
    return AddTo(object.GetEngine(), std::move(t));
}

TweenHandle Tweens::Rotate(SceneObject& object, Quat to, double duration) {
    auto t = Make(P::Rotation, duration);
    t->_object = &object;
    t->_rotTo = glm::normalize(to);
    return AddTo(object.GetEngine(), std::move(t));
}

TweenHandle Tweens::RotateLocal(SceneObject& object, Quat to, double duration) {
    auto t = Make(P::LocalRotation, duration);
    t->_object = &object;
    t->_rotTo = glm::normalize(to);
    return AddTo(object.GetEngine(), std::move(t));
}

TweenHandle Tweens::RotateLocal(SceneObject& object, Vec3 eulerDegrees, double duration) {
    return RotateLocal(object, Quat(glm::radians(eulerDegrees)), duration);
}

TweenHandle Tweens::Fade(Image& image, float to, double duration) {
    auto t = Make(P::Alpha, duration);
    t->_image = &image;
    t->_to = Vec3{to, 0, 0};
    return AddTo(image.GetEngine(), std::move(t));
}

TweenHandle Tweens::Fade(Label& label, float to, double duration) {
    auto t = Make(P::Alpha, duration);
    t->_label = &label;
    t->_to = Vec3{to, 0, 0};
    return AddTo(label.GetEngine(), std::move(t));
}

TweenHandle Tweens::Value(Engine& engine, float from, float to, double duration, std::function<void(float)> set) {
    auto t = Make(P::Value, duration);
    t->_hasTarget = false;
    t->_from = Vec3{from, 0, 0};
    t->_to = Vec3{to, 0, 0};
    t->_fromGiven = true;
    t->_setter = std::move(set);
    return AddTo(engine, std::move(t));
}

TweenHandle Tweens::Value(Component& owner, float from, float to, double duration, std::function<void(float)> set) {
    return Value(owner.GetEngine(), from, to, duration, std::move(set)).SetOwner(owner);
}

int Tweens::KillAll(SceneObject& who, bool complete) { return TweenRunner::Of(who.GetEngine()).KillAll(who, complete); }
int Tweens::KillAll(Component& who, bool complete) { return TweenRunner::Of(who.GetEngine()).KillAll(who, complete); }

} // namespace engine
