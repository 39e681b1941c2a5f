#pragma once
// Small components that move, scale, spin or switch their objects every frame
// or when asked. Frame time is game time: they stop under pause and speed up
// under fast-forward.

#include "core/Const.h"
#include "engine/core/Object.h"
#include "engine/math/Math.h"

namespace tambrell {

/// Scales a transform straight toward `To` at `Speed` per second.
class TweenScale : public engine::Component {
public:
    engine::Ref<engine::SceneObject> Transform;
    engine::Vec3 From{0, 0, 0};
    engine::Vec3 To{1, 1, 1};
    float Speed = 1;

    void Play();
    bool IsPlaying() const { return _playing; }

protected:
    void OnUpdate() override;

private:
    bool _playing = false;
};

/// Shows one object on a phone and the other on a television.
class ObjectSwitcher : public engine::Component {
public:
    engine::Ref<engine::SceneObject> ObjectForMobile;
    engine::Ref<engine::SceneObject> ObjectForTV;
    void Sync(bool isTV);
};

/// A constant-speed drift along a world axis, in fixed steps.
class ForwardInfinite : public engine::Component {
public:
    enum class Direction { Right = 0, Up = 1, Forward = 2 };
    float Speed = 1;
    Direction Move = Direction::Forward;
    bool IsBackward = false;
    bool UseStart = false;

    void StartMove() { _running = true; }
    void StopMove() { _running = false; }
    bool IsRunning() const { return _running; }

protected:
    void OnCreate() override;
    void OnFixedStep() override;

private:
    engine::Vec3 _base{0, 0, 1};
    float _sign = 1;
    bool _running = true;
};

/// Spins about one of its own axes at `Speed` degrees per second.
class RotateInfinite : public engine::Component {
public:
    enum class Direction { X = 0, Y = 1, Z = 2 };
    float Speed = 50;
    bool IsClockWise = true;
    Direction Type = Direction::Z;

protected:
    void OnCreate() override;
    void OnUpdate() override;

private:
    engine::Vec3 _axis{0, 0, 1};
    float _sign = -1;
};

/// Keeps the world rotation it had at creation under a moving parent.
class RotateObject : public engine::Component {
protected:
    void OnCreate() override { _rotation = GetTransform().Rotation(); }
    void OnLateUpdate() override { GetTransform().SetRotation(_rotation); }

private:
    engine::Quat _rotation{1, 0, 0, 0};
};

/// Spins about the vertical axis at 100 degrees per second.
class Rotate : public engine::Component {
protected:
    void OnStart() override;
    void OnUpdate() override;

private:
    engine::Vec3 _euler{0, 0, 0};
};

/// Moves a transform toward a source or a target at `Speed`, snapping when
/// within the arrival distance.
class TransformMover : public engine::Component {
public:
    engine::Ref<engine::SceneObject> Transform;
    engine::Ref<engine::SceneObject> Source;
    engine::Ref<engine::SceneObject> Target;
    float Speed = 1;

    void MoveToTarget() { _destination = Target; _moving = true; }
    void MoveToSource() { _destination = Source; _moving = true; }
    void ResetToSource();
    void ResetToTarget();
    bool IsMoving() const { return _moving; }

protected:
    void OnUpdate() override;

private:
    engine::Ref<engine::SceneObject> _destination;
    bool _moving = false;
};

} // namespace tambrell
