#pragma once
// One tween: a property driven from a start value to an end value over a
// duration, after an optional delay, along an ease, once or in loops. Tweens
// live in their engine's TweenRunner; callers hold a TweenHandle, which goes
// quiet once the tween has finished or been killed.
//
// Lifetime: a tween of a transform, image or label stops silently (no
// completion callback) once its target is destroyed, and so does a tween
// whose owner is destroyed; nothing ever touches a dead object.
//
// Timing: a tween takes its start value in the frame it is made and counts
// time from the next frame on, so a 0.5 s tween made in an update at 60 Hz
// lands on its end exactly 30 frames later.

#include "engine/anim/Ease.h"
#include "engine/core/Lifetime.h"
#include "engine/math/Math.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace engine {

class Image;
class Label;
class SceneObject;

class Tween {
public:
    enum class Property { Position, LocalPosition, LocalScale, Rotation, LocalRotation, Alpha, Value };
    /// Game time stops at time scale 0 and runs six times as fast at 6; real
    /// time follows the (unscaled) frame clock, for transitions that must play
    /// while the game is paused.
    enum class Clock { Game, Real };
    /// Restart jumps back to the start for every loop; Yoyo plays every other
    /// loop backwards.
    enum class LoopMode { Restart, Yoyo };

    /// Loop count that never ends.
    static constexpr int INFINITE_LOOPS = -1;

    Property GetProperty() const { return _property; }
    double Duration() const { return _duration; }
    double Delay() const { return _delay; }
    engine::Ease GetEase() const { return _ease; }
    Clock GetClock() const { return _clock; }
    int Loops() const { return _loops; }
    /// Seconds counted so far, the delay included.
    double Elapsed() const { return _elapsed; }
    /// The delay is over and the start value has been taken.
    bool HasStarted() const { return _started; }
    /// Finished, killed, or its target or owner gone.
    bool IsDone() const { return _done; }

private:
    friend class TweenRunner;
    friend class TweenHandle;
    friend struct Tweens;

    /// Moves the tween on by dt seconds of its clock; false once it is done.
    /// Runs the completion callback when it reaches its end.
    bool Advance(double dt);
    bool TargetsAlive() const;
    void TakeStart();
    void Apply(float eased);
    Quat RotationAt(float eased) const;
    /// Ends the tween; with complete, at its end value and with its callback.
    void Finish(bool complete);
    bool IsOwnedBy(const Lifetime* who) const;

    Property _property = Property::Value;
    Ref<SceneObject> _object;
    Ref<Image> _image;
    Ref<Label> _label;
    // Owner: identity for kill-by-owner, and a token that tells when it died.
    const Lifetime* _owner = nullptr;
    std::weak_ptr<char> _ownerLife;
    bool _hasTarget = false;

    Vec3 _from{0}, _to{0};
    Quat _rotFrom{1, 0, 0, 0}, _rotTo{1, 0, 0, 0};
    bool _fromGiven = false;
    std::function<void(float)> _setter;

    double _duration = 0;
    double _delay = 0;
    double _elapsed = 0;
    engine::Ease _ease = engine::Ease::OutQuad;
    Clock _clock = Clock::Game;
    int _loops = 1;
    LoopMode _loopMode = LoopMode::Restart;
    std::function<void()> _onComplete;

    std::uint64_t _bornFrame = 0;
    bool _started = false;
    bool _done = false;
};

/// A caller's view of a tween, also its fluent builder:
///   Tweens::Move(obj, to, 0.3).Ease(Ease::OutBack).Delay(0.1).OnComplete(f).RealTime();
/// Every setter is ignored once the tween is done; settings that shape the
/// start (From, Delay) only count before the tween has started.
class TweenHandle {
public:
    TweenHandle() = default;
    explicit TweenHandle(std::weak_ptr<Tween> tween) : _tween(std::move(tween)) {}

    TweenHandle& Ease(engine::Ease ease);
    TweenHandle& Delay(double seconds);
    /// count 1 plays once; Tween::INFINITE_LOOPS never completes.
    TweenHandle& Loops(int count, Tween::LoopMode mode = Tween::LoopMode::Restart);
    TweenHandle& RealTime(bool real = true);
    TweenHandle& OnComplete(std::function<void()> callback);
    /// Start value instead of the property's value when the tween starts.
    TweenHandle& From(Vec3 value);
    TweenHandle& From(Quat value);
    TweenHandle& From(float value);
    /// Ties the tween to `owner` (a component, usually): Tweens::KillAll(owner)
    /// stops it, and it stops silently once the owner is destroyed.
    TweenHandle& SetOwner(const Lifetime& owner);

    /// Stops the tween where it is, without its callback.
    void Kill();
    /// Jumps to the end value and runs the callback (once, as ever).
    void Complete();

    bool IsActive() const;
    bool HasStarted() const;
    /// The tween while it is alive, else nullptr.
    const Tween* Get() const;

private:
    Tween* Live() const;
    std::weak_ptr<Tween> _tween;
};

} // namespace engine
