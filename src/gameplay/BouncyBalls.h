#pragma once
// Every ball of the table, the main ball and the bouncy balls alike: its tier
// (which sets what its hits are worth), its look, and the temporary effect a
// fire or ice launcher gives it. Also the two pooled visuals that follow
// balls around: trails and hit sparks.

#include "core/BasePooler.h"
#include "core/Enum.h"
#include "engine/core/Object.h"
#include "engine/math/Math.h"
#include "engine/physics/PhysicsMaterial.h"
#include "engine/routine/Routine.h"

#include <memory>
#include <utility>
#include <vector>

namespace engine {
class Material;
class MeshRenderer;
class ParticleSystem;
class SphereCollider;
} // namespace engine

namespace tambrell {

class TrailSetting;
class SparkSettings;

class TrailBasePooler : public BasePooler<TrailSetting> {};
class SparkDefaultBasePooler : public BasePooler<SparkSettings> {};
class SparkFireBasePooler : public BasePooler<SparkSettings> {};
class SparkIceBasePooler : public BasePooler<SparkSettings> {};

class BouncyBallsSettings : public engine::Component {
public:
    struct BallMaterials {
        std::shared_ptr<engine::Material> DiamondBall, GoldenBall, SilverBall, BronzeBall, MetalBall;
    };
    /// One per main-ball skin Ball0 .. Ball9.
    struct MainMaterials {
        std::shared_ptr<engine::Material> ball[10];
    };

    // Set in the scene.
    bool IsMainBall = false;
    BallMaterials BouncyBallMaterial;
    MainMaterials MainBallMaterial;
    engine::PhysicsMaterial PhysicDefaultBall;
    engine::PhysicsMaterial PhysicIceBall;
    std::shared_ptr<engine::Material> IceSkin, FireSkin;
    engine::Ref<tambrell::TrailBasePooler> TrailBasePooler;
    engine::Ref<engine::MeshRenderer> currentRenderer;
    engine::Ref<engine::SphereCollider> _thisCollider;

    // Run time.
    ItemId MainBallSkin = ItemId::Ball0;
    BouncyBallSkin RateBall = BouncyBallSkin::Metal;
    tambrell::BallEffectSettings BallEffectSettings = tambrell::BallEffectSettings::Default;
    engine::Ref<tambrell::TrailSetting> TrailSetting;

    void SetBallSkin(BouncyBallSkin skin);
    /// The main ball's tier follows the skin item's gacha tier.
    void SetMainBallSkin(ItemId skin);
    /// Ends any effect, hands the trail back, restores the own look and physics.
    void SetBallToDefault();
    /// Main ball only: a fresh trail of the equipped trail item.
    void SetMainBallTrail();
    void SetBallToFire();
    void SetBallToIce();
    void SetTrail(tambrell::TrailSetting* trailSetting);
    tambrell::BallEffectSettings GetEffectBall() const { return BallEffectSettings; }
    BouncyBallSkin GetRateBall() const { return RateBall; }

protected:
    void OnCreate() override;

private:
    engine::Routine FireRoutine();
    engine::Routine IceRoutine();
    void SetBody(const std::shared_ptr<engine::Material>& material);

    engine::RoutineHandle _LauncherEffect;
    std::shared_ptr<engine::Material> _ballMaterialNow;
    bool _warnedNoTrailPool = false;
};

/// The particle trail that follows a ball: the equipped trail item's on the
/// main ball, fire or ice trails on balls thrown by those launchers.
class TrailSetting : public engine::Component {
public:
    struct TrailItems {
        engine::Ref<engine::ParticleSystem> Trail1, Trail2, Trail3;
    };
    engine::Ref<engine::ParticleSystem> DefaultParticle;
    engine::Ref<engine::ParticleSystem> FireParticle, IceParticle;
    engine::Ref<engine::ParticleSystem> SmokeFire, SmokeParticleFire, SmokeIce, SmokeParticleIce;
    TrailItems Trail;

    void SetMainballToDefault(BouncyBallsSettings& ball);
    void SetBallTransformFire(BouncyBallsSettings& ball);
    void SetBallTransformIce(BouncyBallsSettings& ball);
    /// Hands the trail back through the game screen (it lingers 1 s first);
    /// without a screen, straight back to the pool it came from.
    void ReturnParticles();

private:
    void Attach(BouncyBallsSettings& ball);
    void Place(BouncyBallsSettings& ball);

    /// The pool this trail was last taken from (its parent when handed out).
    engine::Ref<TrailBasePooler> _pool;
};

/// A one-second burst of particles at a hit.
class SparkSettings : public engine::Component {
public:
    std::vector<engine::Ref<engine::ParticleSystem>> Particles;
    /// The style of this spark, which is also the pool it returns to.
    tambrell::BallEffectSettings BallEffectSettings = tambrell::BallEffectSettings::Default;

    void ShowParticles();

private:
    engine::Routine Show();
};

class SparkSystem : public engine::Component {
public:
    engine::Ref<tambrell::SparkDefaultBasePooler> SparkDefaultBasePooler;
    engine::Ref<tambrell::SparkIceBasePooler> SparkIceBasePooler;
    engine::Ref<tambrell::SparkFireBasePooler> SparkFireBasePooler;

    void SetSpark(engine::Vec3 position, tambrell::BallEffectSettings Effect);
};

} // namespace tambrell
