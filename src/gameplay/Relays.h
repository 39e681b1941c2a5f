#pragma once
// Reusable relays that scene objects bind to: a touch landing on an
// interface element, an object's contacts, circles drawn with a finger, and
// a developer tool that turns an object by the aim's relative-drag rule.

#include "engine/core/Object.h"
#include "engine/input/Input.h"
#include "engine/math/Math.h"
#include "engine/physics/CollisionListener.h"

#include <functional>
#include <vector>

namespace engine {
class Collider;
}

namespace tambrell {

class TouchDetector : public engine::Component {
public:
    std::vector<engine::TouchPhase> PhaseDetections{engine::TouchPhase::Began};
    std::function<void()> Events;

protected:
    void OnUpdate() override;
};

class CollisionCallback : public engine::Component, public engine::CollisionListener {
public:
    std::function<void(const engine::Collision&)> OnEnter, OnStay, OnExit;

    void OnCollisionEnter(const engine::Collision& c) override;
    void OnCollisionStay(const engine::Collision& c) override;
    void OnCollisionExit(const engine::Collision& c) override;

protected:
    void OnCreate() override;
    void OnStart() override;

private:
    engine::Ref<engine::Collider> _collider;
    bool _isTrigger = false;
};

class CircleGestureDetector : public engine::Component {
public:
    int NumOfCircleToShow = 2;
    /// Samples input; true when enough circles were drawn. Once per frame.
    bool IsGestureDone();
    int GestureCount() const { return _gestureCount; }

private:
    std::vector<engine::Vec2> _points;
    int _gestureCount = 0;
};

class testingaim : public engine::Component {
public:
    engine::Ref<engine::SceneObject> Tester;

protected:
    void OnUpdate() override;

private:
    float _previousYaw = 0;
    bool _hasPrevious = false;
};

} // namespace tambrell
