#include "gameplay/BouncyBalls.h"

#include "data/DataSelf.h"
#include "data/DataStatic.h"
#include "data/UserData.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/physics/SphereCollider.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "gameplay/TableHost.h"

namespace tambrell {
namespace {

// The services are looked up, not asked for: asking would make them on the
// spot in a scene (a test table) that has none.
const UserData* EquippedRecord() {
    auto* data = DataSelf::Existing();
    return data ? data->User() : nullptr;
}

const std::shared_ptr<engine::Material>& TierMaterial(const BouncyBallsSettings::BallMaterials& m,
                                                      BouncyBallSkin skin) {
    static const std::shared_ptr<engine::Material> none;
    switch (skin) {
    case BouncyBallSkin::Metal: return m.MetalBall;
    case BouncyBallSkin::Bronze: return m.BronzeBall;
    case BouncyBallSkin::Silver: return m.SilverBall;
    case BouncyBallSkin::Gold: return m.GoldenBall;
    case BouncyBallSkin::Diamond: return m.DiamondBall;
    }
    return none;
}

} // namespace

// ---------------------------------------------------------------------------
// BouncyBallsSettings

void BouncyBallsSettings::OnCreate() {
    if (!_thisCollider) _thisCollider = engine::Ref<engine::SphereCollider>(Owner().GetComponent<engine::SphereCollider>());
    // The look the scene gave the body is the ball's own until a skin is set.
    if (auto* body = currentRenderer.Get(); body && !_ballMaterialNow) _ballMaterialNow = body->SharedMaterial;
}

void BouncyBallsSettings::SetBody(const std::shared_ptr<engine::Material>& material) {
    if (auto* body = currentRenderer.Get(); body && material) body->SharedMaterial = material;
}

void BouncyBallsSettings::SetBallSkin(BouncyBallSkin skin) {
    RateBall = skin;
    const auto& material = TierMaterial(BouncyBallMaterial, skin);
    SetBody(material);
    auto* body = currentRenderer.Get();
    _ballMaterialNow = body ? body->SharedMaterial : material;
}

void BouncyBallsSettings::SetMainBallSkin(ItemId skin) {
    MainBallSkin = skin;
    const auto* data = DataStatic::Existing();
    const StaticGacha* gacha = data ? data->StaticGachaTable() : nullptr;
    bool found = false;
    if (gacha) {
        for (const auto& row : gacha->dataArray) {
            if (row.ITEMID != skin) continue;
            RateBall = static_cast<BouncyBallSkin>(static_cast<int>(row.ITEMTIER));
            found = true;
            break;
        }
    }
    if (!found)
        engine::Log::Warning("main ball skin {} has no row in the gacha table; the ball keeps tier {}",
                             Enum::Name(skin), Enum::Name(RateBall));
    int index = static_cast<int>(skin) - static_cast<int>(ItemId::Ball0);
    if (index >= 0 && index < 10) SetBody(MainBallMaterial.ball[index]);
    if (auto* body = currentRenderer.Get()) _ballMaterialNow = body->SharedMaterial;
}

void BouncyBallsSettings::SetBallToDefault() {
    if (_LauncherEffect) StopRoutine(std::exchange(_LauncherEffect, {}));
    if (auto* trail = TrailSetting.Get()) {
        TrailSetting.Reset();
        trail->ReturnParticles();
    }
    TrailSetting.Reset();
    SetBody(_ballMaterialNow);
    BallEffectSettings = tambrell::BallEffectSettings::Default;
    if (auto* collider = _thisCollider.Get()) collider->SetMaterial(PhysicDefaultBall);
}

void BouncyBallsSettings::SetMainBallTrail() {
    if (!IsMainBall) return;
    if (auto* trail = TrailSetting.Get()) {
        TrailSetting.Reset();
        trail->ReturnParticles();
    }
    auto* pool = TrailBasePooler.Get();
    if (!pool) {
        if (!_warnedNoTrailPool)
            engine::Log::Warning("main ball '{}' has no trail pool; it runs without a trail", Owner().Path());
        _warnedNoTrailPool = true;
        return;
    }
    tambrell::TrailSetting* trail = pool->GetObject();
    trail->SetMainballToDefault(*this);
    SetTrail(trail);
}

void BouncyBallsSettings::SetBallToFire() {
    if (_LauncherEffect) StopRoutine(std::exchange(_LauncherEffect, {}));
    SetBallToDefault();
    _LauncherEffect = StartRoutine(FireRoutine());
}

void BouncyBallsSettings::SetBallToIce() {
    if (_LauncherEffect) StopRoutine(std::exchange(_LauncherEffect, {}));
    SetBallToDefault();
    _LauncherEffect = StartRoutine(IceRoutine());
}

void BouncyBallsSettings::SetTrail(tambrell::TrailSetting* trailSetting) {
    TrailSetting = engine::Ref<tambrell::TrailSetting>(trailSetting);
}

engine::Routine BouncyBallsSettings::FireRoutine() {
    SetBody(FireSkin);
    BallEffectSettings = tambrell::BallEffectSettings::Fire;
    if (auto* collider = _thisCollider.Get()) collider->SetMaterial(PhysicDefaultBall);
    co_await engine::WaitSeconds{0.1};
    // The ball burns on after this: only a ball hit, another throw or a stage
    // reset puts the fire out.
    _LauncherEffect = {};
}

engine::Routine BouncyBallsSettings::IceRoutine() {
    SetBody(IceSkin);
    BallEffectSettings = tambrell::BallEffectSettings::Ice;
    if (auto* collider = _thisCollider.Get()) collider->SetMaterial(PhysicIceBall);
    co_await engine::WaitSeconds{4};
    // The thaw: six blinks between the own look and the ice, 1.2 s in all.
    for (int i = 0; i < 6; ++i) {
        SetBody(_ballMaterialNow);
        co_await engine::WaitSeconds{0.1};
        SetBody(IceSkin);
        co_await engine::WaitSeconds{0.1};
    }
    // Forgotten first, so the reset below does not stop the routine that
    // calls it.
    _LauncherEffect = {};
    SetBallToDefault();
    SetMainBallTrail();
}

// ---------------------------------------------------------------------------
// TrailSetting

namespace {

// An emitter on its own child object is shown and hidden with that object; one
// on the trail's root object (a one-emitter trail) by enabling the component,
// so hiding it never hides the whole trail.
void Show(engine::Ref<engine::ParticleSystem>& emitter, const engine::SceneObject& trailRoot, bool show) {
    auto* e = emitter.Get();
    if (!e) return;
    if (&e->Owner() == &trailRoot) e->SetEnabled(show);
    else e->Owner().SetActive(show);
}

void Play(engine::Ref<engine::ParticleSystem>& emitter) {
    if (auto* e = emitter.Get()) e->Play();
}

} // namespace

void TrailSetting::Attach(BouncyBallsSettings& ball) {
    // A trail comes out of its pool still under it; remember the pool for a
    // run without a game screen, where the trail goes straight back.
    if (auto* pool = Owner().GetComponentInParent<TrailBasePooler>()) _pool = engine::Ref<TrailBasePooler>(pool);
    Owner().SetParent(&ball.Owner());
}

void TrailSetting::Place(BouncyBallsSettings& ball) {
    GetTransform().SetPosition(ball.GetTransform().Position());
    Owner().SetActive(true);
}

void TrailSetting::SetMainballToDefault(BouncyBallsSettings& ball) {
    auto& root = Owner();
    Show(Trail.Trail1, root, false);
    Show(Trail.Trail2, root, false);
    Show(Trail.Trail3, root, false);
    if (const UserData* user = EquippedRecord()) {
        auto it = user->ItemUsed.find(ItemType::Trail);
        if (it != user->ItemUsed.end()) {
            switch (it->second) {
            case ItemId::Trail1: DefaultParticle = Trail.Trail1; break;
            case ItemId::Trail2: DefaultParticle = Trail.Trail2; break;
            case ItemId::Trail3: DefaultParticle = Trail.Trail3; break;
            default: break; // keeps the previous choice
            }
        }
    }
    Attach(ball);
    Show(DefaultParticle, root, true);
    for (auto* e : {&IceParticle, &FireParticle, &SmokeFire, &SmokeParticleFire, &SmokeIce, &SmokeParticleIce})
        Show(*e, root, false);
    Play(DefaultParticle);
    Place(ball);
}

void TrailSetting::SetBallTransformFire(BouncyBallsSettings& ball) {
    auto& root = Owner();
    Show(Trail.Trail1, root, false);
    Show(Trail.Trail2, root, false);
    Show(Trail.Trail3, root, false);
    Attach(ball);
    for (auto* e : {&IceParticle, &SmokeIce, &SmokeParticleIce}) Show(*e, root, false);
    for (auto* e : {&FireParticle, &SmokeFire, &SmokeParticleFire}) {
        Show(*e, root, true);
        Play(*e);
    }
    Place(ball);
}

void TrailSetting::SetBallTransformIce(BouncyBallsSettings& ball) {
    auto& root = Owner();
    Show(Trail.Trail1, root, false);
    Show(Trail.Trail2, root, false);
    Show(Trail.Trail3, root, false);
    Attach(ball);
    for (auto* e : {&FireParticle, &SmokeFire, &SmokeParticleFire}) Show(*e, root, false);
    for (auto* e : {&IceParticle, &SmokeIce, &SmokeParticleIce}) {
        Show(*e, root, true);
        Play(*e);
    }
    Place(ball);
}

void TrailSetting::ReturnParticles() {
    if (auto* host = TableHost::Current()) {
        host->ReturnObjectTrail(this);
        return;
    }
    if (auto* pool = _pool.Get()) pool->ReturnObject(this);
    else if (auto* pool2 = Owner().GetComponentInParent<TrailBasePooler>()) pool2->ReturnObject(this);
    else Owner().SetActive(false);
}

// ---------------------------------------------------------------------------
// Sparks

void SparkSettings::ShowParticles() {
    Owner().SetActive(true);
    StartRoutine(Show());
}

engine::Routine SparkSettings::Show() {
    for (auto& e : Particles)
        if (auto* p = e.Get()) p->Play();
    co_await engine::WaitSeconds{1.1};
    // Handing the spark back deactivates it, which ends this routine once it
    // returns; nothing follows.
    Owner().SetActive(false);
    switch (BallEffectSettings) {
    case tambrell::BallEffectSettings::Default:
        if (auto* pool = Owner().GetComponentInParent<SparkDefaultBasePooler>()) pool->ReturnObject(this);
        break;
    case tambrell::BallEffectSettings::Fire:
        if (auto* pool = Owner().GetComponentInParent<SparkFireBasePooler>()) pool->ReturnObject(this);
        break;
    case tambrell::BallEffectSettings::Ice:
        if (auto* pool = Owner().GetComponentInParent<SparkIceBasePooler>()) pool->ReturnObject(this);
        break;
    }
}

void SparkSystem::SetSpark(engine::Vec3 position, tambrell::BallEffectSettings Effect) {
    SparkSettings* spark = nullptr;
    switch (Effect) {
    case tambrell::BallEffectSettings::Default:
        if (auto* pool = SparkDefaultBasePooler.Get()) spark = pool->GetObject();
        break;
    case tambrell::BallEffectSettings::Ice:
        if (auto* pool = SparkIceBasePooler.Get()) spark = pool->GetObject();
        break;
    case tambrell::BallEffectSettings::Fire:
        if (auto* pool = SparkFireBasePooler.Get()) spark = pool->GetObject();
        break;
    default: return;
    }
    if (!spark) return; // no pool of that style in this scene: a missing visual
    spark->GetTransform().SetPosition(position);
    spark->ShowParticles();
}

} // namespace tambrell
