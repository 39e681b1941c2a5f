#include "engine/anim/Tween.h"

#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"

#include <cmath>
#include <exception>

namespace engine {

bool Tween::TargetsAlive() const {
    if (_owner && _ownerLife.expired()) return false;
    if (!_hasTarget) return true;
    switch (_property) {
    case Property::Alpha: return _image || _label;
    case Property::Value: return true;
    default: return static_cast<bool>(_object);
    }
}

void Tween::TakeStart() {
    _started = true;
    if (_fromGiven) return;
    switch (_property) {
    case Property::Position: _from = _object->GetTransform().Position(); break;
    case Property::LocalPosition: _from = _object->GetTransform().LocalPosition; break;
    case Property::LocalScale: _from = _object->GetTransform().LocalScale; break;
    case Property::Rotation: _rotFrom = _object->GetTransform().Rotation(); break;
    case Property::LocalRotation: _rotFrom = _object->GetTransform().LocalRotation; break;
    case Property::Alpha: _from.x = _image ? _image->Alpha() : _label->color.a; break;
    case Property::Value: break; // a value tween always has its start
    }
}

Quat Tween::RotationAt(float eased) const {
    // The shorter arc; mix keeps going past the ends for the eases that
    // overshoot (Back, Elastic), where a clamped slerp would not.
    Quat to = glm::dot(_rotFrom, _rotTo) < 0 ? -_rotTo : _rotTo;
    return glm::normalize(glm::mix(_rotFrom, to, eased));
}

void Tween::Apply(float eased) {
    Vec3 v = _from + (_to - _from) * eased;
    switch (_property) {
    case Property::Position: _object->GetTransform().SetPosition(v); break;
    case Property::LocalPosition: _object->GetTransform().LocalPosition = v; break;
    case Property::LocalScale: _object->GetTransform().LocalScale = v; break;
    case Property::Rotation: _object->GetTransform().SetRotation(RotationAt(eased)); break;
    case Property::LocalRotation: _object->GetTransform().LocalRotation = RotationAt(eased); break;
    case Property::Alpha:
        if (_image) _image->SetAlpha(v.x);
        else _label->color.a = Clamp01(v.x);
        break;
    case Property::Value:
        if (_setter) _setter(v.x);
        break;
    }
}

bool Tween::Advance(double dt) {
    if (_done) return false;
    if (!TargetsAlive()) {
        _done = true;
        return false;
    }
    _elapsed += dt;
    if (_elapsed < _delay) return true;
    if (!_started) TakeStart();

    double t = _elapsed - _delay;
    bool infinite = _loops < 0;
    int loops = infinite ? 0 : std::max(_loops, 1);
    if (!infinite && (_duration <= 0 || t >= _duration * loops)) {
        Finish(true);
        return false;
    }
    double local = 1;
    long long loop = 0;
    if (_duration > 0) {
        loop = static_cast<long long>(std::floor(t / _duration));
        local = (t - static_cast<double>(loop) * _duration) / _duration;
    }
    if (_loopMode == LoopMode::Yoyo && loop % 2 == 1) local = 1 - local;
    Apply(Eases::Evaluate(_ease, static_cast<float>(local)));
    return true;
}

void Tween::Finish(bool complete) {
    if (_done) return;
    _done = true;
    if (!complete || !TargetsAlive()) return;
    if (!_started) TakeStart();
    // A yoyo with an even number of loops ends back where it began.
    bool backAtStart = _loopMode == LoopMode::Yoyo && _loops > 0 && _loops % 2 == 0;
    Apply(backAtStart ? 0.0f : 1.0f);
    if (!_onComplete) return;
    // Callbacks run once: taken out before the call, which may start tweens,
    // kill this one or destroy its target.
    auto callback = std::move(_onComplete);
    _onComplete = nullptr;
    try {
        callback();
    } catch (const std::exception& e) {
        Log::Error("a tween's completion callback failed: {}", e.what());
    }
}

bool Tween::IsOwnedBy(const Lifetime* who) const {
    if (!who) return false;
    if (_owner == who) return true;
    if (auto* o = _object.Get(); o && static_cast<const Lifetime*>(o) == who) return true;
    if (auto* i = _image.Get(); i && static_cast<const Lifetime*>(i) == who) return true;
    if (auto* l = _label.Get(); l && static_cast<const Lifetime*>(l) == who) return true;
    return false;
}

// --- TweenHandle ---------------------------------------------------------------------

Tween* TweenHandle::Live() const {
    auto t = _tween.lock();
    return t && !t->_done ? t.get() : nullptr;
}

TweenHandle& TweenHandle::Ease(engine::Ease ease) {
    if (auto* t = Live()) t->_ease = ease;
    return *this;
}

TweenHandle& TweenHandle::Delay(double seconds) {
    if (auto* t = Live(); t && !t->_started) t->_delay = std::isfinite(seconds) ? std::max(seconds, 0.0) : 0.0;
    return *this;
}

TweenHandle& TweenHandle::Loops(int count, Tween::LoopMode mode) {
    if (auto* t = Live()) {
        t->_loops = count < 0 ? Tween::INFINITE_LOOPS : std::max(count, 1);
        t->_loopMode = mode;
    }
    return *this;
}

TweenHandle& TweenHandle::RealTime(bool real) {
    if (auto* t = Live()) t->_clock = real ? Tween::Clock::Real : Tween::Clock::Game;
    return *this;
}

TweenHandle& TweenHandle::OnComplete(std::function<void()> callback) {
    if (auto* t = Live()) t->_onComplete = std::move(callback);
    return *this;
}

TweenHandle& TweenHandle::From(Vec3 value) {
    if (auto* t = Live(); t && !t->_started) {
        t->_from = value;
        t->_fromGiven = true;
    }
    return *this;
}

TweenHandle& TweenHandle::From(Quat value) {
    if (auto* t = Live(); t && !t->_started) {
        t->_rotFrom = value;
        t->_fromGiven = true;
    }
    return *this;
}

TweenHandle& TweenHandle::From(float value) {
    if (auto* t = Live(); t && !t->_started) {
        t->_from = Vec3{value, 0, 0};
        t->_fromGiven = true;
    }
    return *this;
}

TweenHandle& TweenHandle::SetOwner(const Lifetime& owner) {
    if (auto* t = Live()) {
        t->_owner = &owner;
        t->_ownerLife = owner.LifeToken();
    }
    return *this;
}

void TweenHandle::Kill() {
    if (auto* t = Live()) t->Finish(false);
}

void TweenHandle::Complete() {
    if (auto* t = Live()) t->Finish(true);
}

bool TweenHandle::IsActive() const { return Live() && Live()->TargetsAlive(); }

bool TweenHandle::HasStarted() const {
    auto* t = Live();
    return t && t->_started;
}

const Tween* TweenHandle::Get() const { return Live(); }

} // namespace engine
