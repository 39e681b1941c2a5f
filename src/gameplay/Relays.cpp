#include "gameplay/Relays.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "engine/render/Camera.h"
#include "engine/ui/EventSystem.h"

#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cmath>

namespace tambrell {
namespace {

/// Pixels a sampled point must lie from the last one to be kept.
constexpr float MIN_SAMPLE_DISTANCE = 10;
/// Points needed before a stroke is checked for a circle.
constexpr std::size_t MIN_POINTS = 10;

engine::Quat YawRotation(float degrees) { return glm::angleAxis(glm::radians(degrees), engine::Vec3{0, 1, 0}); }

} // namespace

// ---------------------------------------------------------------------------
// TouchDetector

void TouchDetector::OnUpdate() {
    auto& input = GetEngine().GetInput();
    if (input.TouchCount() == 0) return;
    auto* events = engine::EventSystem::Find(GetEngine());
    if (!events) return; // no interface in this run
    for (const engine::Touch& touch : input.Touches()) {
        if (std::find(PhaseDetections.begin(), PhaseDetections.end(), touch.Phase) == PhaseDetections.end()) continue;
        for (engine::SceneObject* hit : events->HitAll(touch.Position))
            if (hit == &Owner() && Events) Events();
    }
}

// ---------------------------------------------------------------------------
// CollisionCallback

void CollisionCallback::OnCreate() { _collider = engine::Ref<engine::Collider>(Owner().GetComponent<engine::Collider>()); }

void CollisionCallback::OnStart() {
    if (auto* c = _collider.Get(); c && c->IsTrigger()) {
        _isTrigger = true;
        engine::Log::Error("Collider is Trigger, the collision Event will not function");
    }
}

void CollisionCallback::OnCollisionEnter(const engine::Collision& c) {
    if (!_isTrigger && OnEnter) OnEnter(c);
}

void CollisionCallback::OnCollisionStay(const engine::Collision& c) {
    if (!_isTrigger && OnStay) OnStay(c);
}

void CollisionCallback::OnCollisionExit(const engine::Collision& c) {
    if (!_isTrigger && OnExit) OnExit(c);
}

// ---------------------------------------------------------------------------
// CircleGestureDetector

bool CircleGestureDetector::IsGestureDone() {
    // The desktop's sampling: the mouse's left button draws.
    auto& input = GetEngine().GetInput();
    if (input.GetMouseButtonUp(0)) {
        _points.clear();
        _gestureCount = 0;
    } else if (input.GetMouseButton(0)) {
        engine::Vec2 p = input.MousePosition();
        if (_points.empty() || glm::length(p - _points.back()) > MIN_SAMPLE_DISTANCE) _points.push_back(p);
    }
    if (_points.size() < MIN_POINTS) return false;

    float pathLength = 0;
    engine::Vec2 sum{0, 0};
    engine::Vec2 previous{0, 0};
    for (std::size_t i = 0; i + 2 < _points.size(); ++i) {
        engine::Vec2 d = _points[i + 1] - _points[i];
        pathLength += glm::length(d);
        sum += d;
        if (glm::dot(d, previous) < 0) {
            // The stroke turned back on itself: not a circle.
            _points.clear();
            _gestureCount = 0;
            return false;
        }
        previous = d;
    }
    // A circle is long (a quarter of width plus height) and closes on itself
    // (its ends within an eighth).
    int s = GetEngine().ScreenWidth() + GetEngine().ScreenHeight();
    if (!(pathLength > static_cast<float>(s / 4)) || !(glm::length(sum) < static_cast<float>(s / 8))) return false;
    _points.clear();
    _gestureCount += 1;
    return _gestureCount >= NumOfCircleToShow;
}

// ---------------------------------------------------------------------------
// testingaim

void testingaim::OnUpdate() {
    auto& input = GetEngine().GetInput();
    if (!input.GetMouseButton(0)) {
        _hasPrevious = false;
        return;
    }
    auto* camera = engine::Camera::Main();
    if (!camera) return;
    engine::Vec2 mouse = input.MousePosition();
    engine::Vec3 point = camera->ScreenToWorldPoint({mouse.x, mouse.y, 0});
    engine::Vec3 to = point - GetTransform().Position();
    if (to.x == 0 && to.z == 0) return;
    float yaw = glm::degrees(std::atan2(to.x, to.z));
    GetTransform().SetRotation(YawRotation(yaw));
    if (_hasPrevious) {
        // The change across the ±180 seam is the short way round.
        float change = std::remainder(yaw - _previousYaw, 360.0f);
        if (auto* tester = Tester.Get(); tester && change != 0)
            tester->GetTransform().SetRotation(YawRotation(change) * tester->GetTransform().Rotation());
    }
    _previousYaw = yaw;
    _hasPrevious = true;
}

} // namespace tambrell
