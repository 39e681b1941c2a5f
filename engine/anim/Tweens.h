#pragma once
// Short ways to start a tween. Each reads its engine from the target and
// returns a handle to finish the configuration:
//   Tweens::Scale(panel, {1, 1, 1}, 0.25).From(Vec3{0.8f}).Ease(Ease::OutBack).RealTime();
// Tweens of a target are owned by it unless SetOwner says otherwise.

#include "engine/anim/Tween.h"
#include "engine/anim/TweenRunner.h"

#include <functional>
#include <memory>

namespace engine {

class Engine;
class Image;
class Label;

struct Tweens {
    /// World position.
    static TweenHandle Move(SceneObject& object, Vec3 to, double duration);
    static TweenHandle MoveLocal(SceneObject& object, Vec3 to, double duration);
    /// Local scale.
    static TweenHandle Scale(SceneObject& object, Vec3 to, double duration);
    /// World rotation, along the shorter arc.
    static TweenHandle Rotate(SceneObject& object, Quat to, double duration);
    static TweenHandle RotateLocal(SceneObject& object, Quat to, double duration);
    /// Local rotation to Euler angles in degrees (x, y, z).
    static TweenHandle RotateLocal(SceneObject& object, Vec3 eulerDegrees, double duration);
    /// Alpha of an image or a label's colour.
    static TweenHandle Fade(Image& image, float to, double duration);
    static TweenHandle Fade(Label& label, float to, double duration);
    /// A float from `from` to `to`, handed to `set` every frame. With an
    /// owner component the tween stops when that component goes.
    static TweenHandle Value(Component& owner, float from, float to, double duration, std::function<void(float)> set);
    static TweenHandle Value(Engine& engine, float from, float to, double duration, std::function<void(float)> set);

    /// TweenRunner::KillAll on the runner of `who`'s engine.
    static int KillAll(SceneObject& who, bool complete = false);
    static int KillAll(Component& who, bool complete = false);

private:
    static std::shared_ptr<Tween> Make(Tween::Property property, double duration);
    static TweenHandle AddTo(Engine& engine, std::shared_ptr<Tween> tween);
};

} // namespace engine
