#pragma once
// A pooled particle emitter: bursts at set times of its cycle and a steady
// rate, particles with a lifetime, start speed, size and colour, and colour
// and size that change over their life. The simulation runs in every run
// (headless too, so counts and positions can be tested); the 3-D renderer
// draws the particles as camera-facing quads when there is a window.
//
// Particles leave along the object's local +Y axis, spread over a cone of
// SpreadAngle degrees around it (180: every direction).

#include "engine/core/Object.h"
#include "engine/math/Math.h"

#include <memory>
#include <vector>

namespace engine {

class Texture;

class ParticleSystem : public Component {
public:
    enum class Space { Local, World };
    enum class BlendMode { Alpha, Additive };

    struct Burst {
        /// Seconds into the cycle.
        float Time = 0;
        int Count = 10;
    };
    /// Two keys: the value at birth and at the end of life, linear between.
    template <class T> struct OverLife {
        T Start;
        T End;
    };
    struct Particle {
        /// In the system's local space or in the world (SimulationSpace).
        Vec3 Position{0};
        Vec3 Velocity{0};
        float Age = 0;
        float Lifetime = 1;
        float StartSize = 1;
        Color StartColor{1, 1, 1, 1};
    };

    // --- cycle -------------------------------------------------------------------
    /// Length of one cycle in seconds.
    float Duration = 1;
    bool Looping = true;
    bool PlayOnEnable = true;
    /// Follows unscaled time (goes on under pause) instead of game time.
    bool UseUnscaledTime = false;

    // --- emission ------------------------------------------------------------------
    /// Particles per second while emitting.
    float EmissionRate = 10;
    std::vector<Burst> Bursts;
    /// The pool: particles beyond it are not emitted.
    int MaxParticles = 200;

    // --- each particle ---------------------------------------------------------------
    float StartLifetime = 1;
    /// Start values are drawn between the two (equal for a fixed value).
    float StartSpeedMin = 1, StartSpeedMax = 1;
    float StartSizeMin = 0.2f, StartSizeMax = 0.2f;
    Color StartColor{1, 1, 1, 1};
    /// Multiplies the start colour.
    OverLife<Color> ColorOverLife{{1, 1, 1, 1}, {1, 1, 1, 0}};
    /// Multiplies the start size.
    OverLife<float> SizeOverLife{1, 1};
    float SpreadAngle = 25;
    /// Particles start within this radius of the emitter.
    float ShapeRadius = 0;
    /// Added to every particle's velocity per second (world units).
    Vec3 Gravity{0};

    // --- looks ------------------------------------------------------------------------
    Space SimulationSpace = Space::World;
    BlendMode Blend = BlendMode::Additive;
    /// None draws a soft round dot.
    std::shared_ptr<Texture> ParticleTexture;
    /// Among transparent things at the same distance, higher draws later.
    int SortingOrder = 0;

    // --- control ---------------------------------------------------------------------
    /// Starts a cycle from its beginning unless already playing.
    void Play();
    /// Stops emitting; living particles finish their lives unless `clear`.
    void Stop(bool clear = false);
    void Clear() { _particles.clear(); }
    /// Emits `count` particles now (within the pool).
    void Emit(int count);
    bool IsPlaying() const { return _playing; }
    bool IsEmitting() const { return _emitting; }
    /// Playing, or particles still alive.
    bool IsAlive() const { return _emitting || !_particles.empty(); }
    int ParticleCount() const { return static_cast<int>(_particles.size()); }
    const std::vector<Particle>& Particles() const { return _particles; }
    Vec3 WorldPosition(const Particle& p) const;
    Color CurrentColor(const Particle& p) const;
    float CurrentSize(const Particle& p) const;
    /// Seconds into the current cycle.
    float CycleTime() const { return _cycleTime; }

    /// Advances by `dt` seconds (the frame update calls it with the frame's time).
    void Simulate(float dt);

protected:
    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnUpdate() override;

private:
    /// `world` and `rotation`: the system's pose, for particles in world space.
    void EmitOne(const Mat4& world, Quat rotation);
    void FireBursts(float from, float to, bool includeEnd);
    /// The world matrix and normalised world rotation that particles in world
    /// space leave from.
    void EmissionPose(Mat4& world, Quat& rotation);

    /// The local values of one object on the way up from this one to its root.
    struct PoseLevel {
        Vec3 Position;
        Quat Rotation;
        Vec3 Scale;
    };
    /// Deeper than this, the pose is worked out on every emission.
    static constexpr int POSE_LEVELS = 8;
    /// The pose emission last used and the local values of this object and
    /// each parent it was worked out from, nearest first. A spark or a trail
    /// emits every frame, mostly from where it was the frame before, and
    /// working a pose out walks every parent twice (matrix and rotation): it
    /// is only worked out again when one of those values differs by a bit, or
    /// the chain of parents is not as long as it was.
    struct KeptPose {
        PoseLevel Levels[POSE_LEVELS];
        /// Levels in use; 0 when no pose is kept.
        int Count = 0;
        Mat4 World{1.0f};
        Quat Rotation{1, 0, 0, 0};
    };
    KeptPose _pose;

    std::vector<Particle> _particles;
    float _cycleTime = 0;
    float _rateCarry = 0;
    bool _playing = false;
    bool _emitting = false;
};

} // namespace engine
