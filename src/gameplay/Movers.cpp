#include "gameplay/Movers.h"

#include "engine/core/Engine.h"

#include <glm/gtc/quaternion.hpp>

namespace tambrell {
namespace {

engine::Vec3 MoveTowards(engine::Vec3 from, engine::Vec3 to, float maxStep) {
    engine::Vec3 d = to - from;
    float len = glm::length(d);
    if (len <= maxStep || len == 0) return to;
    return from + d / len * maxStep;
}

float FrameTime(const engine::Component& c) { return static_cast<float>(c.GetEngine().GetTime().DeltaTime()); }

} // namespace

void TweenScale::Play() {
    if (auto* t = Transform.Get()) t->GetTransform().LocalScale = From;
    _playing = true;
}

void TweenScale::OnUpdate() {
    auto* t = Transform.Get();
    if (!_playing || !t) return;
    auto& scale = t->GetTransform().LocalScale;
    if (glm::length(scale - To) <= Const::DISTANCE_MINIMUM) {
        scale = To;
        _playing = false;
        return;
    }
    scale = MoveTowards(scale, To, Speed * FrameTime(*this));
}

void ObjectSwitcher::Sync(bool isTV) {
    if (auto* m = ObjectForMobile.Get()) m->SetActive(!isTV);
    if (auto* t = ObjectForTV.Get()) t->SetActive(isTV);
}

void ForwardInfinite::OnCreate() {
    _base = Move == Direction::Right ? engine::Vec3{1, 0, 0} : Move == Direction::Up ? engine::Vec3{0, 1, 0}
                                                                                     : engine::Vec3{0, 0, 1};
    _sign = IsBackward ? -1.0f : 1.0f;
    _running = !UseStart;
}

void ForwardInfinite::OnFixedStep() {
    if (!_running) return;
    auto& t = GetTransform();
    auto p = t.Position();
    t.SetPosition(MoveTowards(p, p + _base * _sign, Speed * FrameTime(*this)));
}

void RotateInfinite::OnCreate() {
    _axis = Type == Direction::X ? engine::Vec3{1, 0, 0} : Type == Direction::Y ? engine::Vec3{0, 1, 0}
                                                                                : engine::Vec3{0, 0, 1};
    _sign = IsClockWise ? -1.0f : 1.0f;
}

void RotateInfinite::OnUpdate() {
    float degrees = Speed * FrameTime(*this) * _sign;
    auto& t = GetTransform();
    t.LocalRotation = t.LocalRotation * glm::angleAxis(glm::radians(degrees), _axis);
}

void Rotate::OnStart() { _euler = glm::degrees(glm::eulerAngles(GetTransform().LocalRotation)); }

void Rotate::OnUpdate() {
    _euler.y += 100 * FrameTime(*this);
    GetTransform().LocalRotation = engine::Quat(glm::radians(_euler));
}

void TransformMover::OnUpdate() {
    auto* t = Transform.Get();
    auto* d = _destination.Get();
    if (!_moving || !t || !d) return;
    auto& tr = t->GetTransform();
    auto target = d->GetTransform().Position();
    if (glm::length(tr.Position() - target) <= Const::DISTANCE_MINIMUM) {
        tr.SetPosition(target);
        _moving = false;
        return;
    }
    tr.SetPosition(MoveTowards(tr.Position(), target, Speed * FrameTime(*this)));
}

void TransformMover::ResetToSource() {
    _moving = false;
    if (auto* t = Transform.Get(); t && Source) t->GetTransform().SetPosition(Source->GetTransform().Position());
}

void TransformMover::ResetToTarget() {
    _moving = false;
    if (auto* t = Transform.Get(); t && Target) t->GetTransform().SetPosition(Target->GetTransform().Position());
}

} // namespace tambrell
