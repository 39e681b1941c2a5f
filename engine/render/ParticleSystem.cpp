#include "engine/render/ParticleSystem.h"

#include "engine/core/Engine.h"

#include <glm/gtc/constants.hpp>

#include <algorithm>
#include <cmath>

namespace engine {

void ParticleSystem::OnCreate() { _particles.reserve(static_cast<std::size_t>(std::max(MaxParticles, 0))); }

void ParticleSystem::OnEnable() {
    if (PlayOnEnable) Play();
}

// A pooled emitter that is switched off and on again starts clean.
void ParticleSystem::OnDisable() { Stop(true); }

void ParticleSystem::OnUpdate() {
    const Time& t = GetEngine().GetTime();
    Simulate(static_cast<float>(UseUnscaledTime ? t.UnscaledDeltaTime() : t.DeltaTime()));
}

void ParticleSystem::Play() {
    if (_playing) return;
    _playing = true;
    _emitting = true;
    _cycleTime = 0;
    _rateCarry = 0;
    if (_particles.capacity() < static_cast<std::size_t>(std::max(MaxParticles, 0)))
        _particles.reserve(static_cast<std::size_t>(MaxParticles));
}

void ParticleSystem::Stop(bool clear) {
    _playing = false;
    _emitting = false;
    if (clear) _particles.clear();
}

void ParticleSystem::Emit(int count) {
    if (count <= 0 || ParticleCount() >= MaxParticles) return;
    // One pose for the whole burst, found once: each lookup walks the parents.
    Mat4 world(1.0f);
    Quat rotation(1, 0, 0, 0);
    if (SimulationSpace == Space::World) EmissionPose(world, rotation);
    for (int i = 0; i < count && ParticleCount() < MaxParticles; ++i) EmitOne(world, rotation);
}

void ParticleSystem::EmissionPose(Mat4& world, Quat& rotation) {
    // The pose is a function of these values alone, so equal bits give the
    // same pose, bit for bit, as working it out again.
    // Up the objects, not the transforms: an object's parent is at hand, a
    // transform's is one more call away.
    int level = 0;
    bool same = true;
    for (const SceneObject* o = &Owner(); o; o = o->Parent(), ++level) {
        if (level >= _pose.Count) {
            same = false;
            break;
        }
        const Transform& t = o->GetTransform();
        const PoseLevel& kept = _pose.Levels[level];
        if (!SameBits(kept.Position, t.LocalPosition) || !SameBits(kept.Rotation, t.LocalRotation) ||
            !SameBits(kept.Scale, t.LocalScale)) {
            same = false;
            break;
        }
    }
    if (same && level == _pose.Count) {
        world = _pose.World;
        rotation = _pose.Rotation;
        return;
    }
    world = GetTransform().WorldMatrix();
    rotation = glm::normalize(GetTransform().Rotation());
    _pose.Count = 0;
    int count = 0;
    for (const SceneObject* o = &Owner(); o; o = o->Parent(), ++count) {
        if (count == POSE_LEVELS) return; // too deep to keep
        const Transform& t = o->GetTransform();
        _pose.Levels[count] = {t.LocalPosition, t.LocalRotation, t.LocalScale};
    }
    _pose.Count = count;
    _pose.World = world;
    _pose.Rotation = rotation;
}

void ParticleSystem::EmitOne(const Mat4& world, Quat rotation) {
    Random& random = GetEngine().GetRandom();
    // A direction in the cone around +Y, even over the cap's area.
    float spread = glm::radians(std::clamp(SpreadAngle, 0.0f, 180.0f));
    float cosTheta = 1 - random.Value() * (1 - std::cos(spread));
    float sinTheta = std::sqrt(std::max(0.0f, 1 - cosTheta * cosTheta));
    float phi = random.Value() * 2 * glm::pi<float>();
    Vec3 dir{sinTheta * std::cos(phi), cosTheta, sinTheta * std::sin(phi)};

    Particle p;
    p.Position = dir * (ShapeRadius * random.Value());
    p.Velocity = dir * random.Range(StartSpeedMin, StartSpeedMax);
    if (SimulationSpace == Space::World) {
        p.Position = Vec3(world * Vec4(p.Position, 1));
        p.Velocity = rotation * p.Velocity;
    }
    p.Lifetime = StartLifetime;
    p.StartSize = random.Range(StartSizeMin, StartSizeMax);
    p.StartColor = StartColor;
    _particles.push_back(p);
}

void ParticleSystem::FireBursts(float from, float to, bool includeEnd) {
    for (const Burst& b : Bursts)
        if (b.Time >= from && (b.Time < to || (includeEnd && b.Time <= to))) Emit(b.Count);
}

void ParticleSystem::Simulate(float dt) {
    if (!(dt > 0)) return;

    // Age and move what lives; the dead leave the pool by swapping with the last.
    Vec3 g = Gravity;
    if (SimulationSpace == Space::Local && !_particles.empty()) g = glm::inverse(GetTransform().Rotation()) * g;
    for (std::size_t i = 0; i < _particles.size();) {
        Particle& p = _particles[i];
        p.Age += dt;
        if (p.Age >= p.Lifetime) {
            p = _particles.back();
            _particles.pop_back();
            continue;
        }
        p.Velocity += g * dt;
        p.Position += p.Velocity * dt;
        ++i;
    }

    if (!_emitting) return;
    float duration = std::max(Duration, 1e-3f);
    float from = _cycleTime, to = _cycleTime + dt;
    float emitTime = dt;
    if (to >= duration) {
        if (Looping) {
            FireBursts(from, duration, false);
            to = std::fmod(to, duration);
            FireBursts(0, to, false);
        } else {
            FireBursts(from, duration, true);
            emitTime = duration - from;
            _emitting = false;
            _playing = false;
        }
    } else {
        FireBursts(from, to, false);
    }
    _cycleTime = _emitting ? to : duration;

    _rateCarry += std::max(EmissionRate, 0.0f) * emitTime;
    int n = static_cast<int>(_rateCarry);
    _rateCarry -= static_cast<float>(n);
    Emit(n);
}

Vec3 ParticleSystem::WorldPosition(const Particle& p) const {
    if (SimulationSpace == Space::World) return p.Position;
    return Vec3(GetTransform().WorldMatrix() * Vec4(p.Position, 1));
}

Color ParticleSystem::CurrentColor(const Particle& p) const {
    float t = p.Lifetime > 0 ? Clamp01(p.Age / p.Lifetime) : 1;
    Color k = Color::Lerp(ColorOverLife.Start, ColorOverLife.End, t);
    return {p.StartColor.r * k.r, p.StartColor.g * k.g, p.StartColor.b * k.b, p.StartColor.a * k.a};
}

float ParticleSystem::CurrentSize(const Particle& p) const {
    float t = p.Lifetime > 0 ? Clamp01(p.Age / p.Lifetime) : 1;
    return p.StartSize * (SizeOverLife.Start + (SizeOverLife.End - SizeOverLife.Start) * t);
}

} // namespace engine
