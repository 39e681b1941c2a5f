// What the table makes many of: floating score labels, ball trails and hit
// sparks, each a prefab copied by its pool. The label pool sits under the
// score list (a label finds its values among its parents) on a canvas of
// its own, drawn over the table and under the HUD.
#include "content/Palette.h"
#include "content/Table.h"
#include "engine/anim/Animator.h"
#include "engine/assets/Asset.h"
#include "engine/core/Engine.h"
#include "engine/render/ParticleSystem.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Label.h"
#include "engine/ui/RectTransform.h"
#include "gameplay/BouncyBalls.h"
#include "gameplay/Scoring.h"

namespace tambrell::content::table {
namespace {

using engine::Color;
using engine::ParticleSystem;
using engine::Vec3;
using P = engine::AnimationClip::Property;

// Length of the "show" clip and so of a label's time out of its pool. Fading starts at 0.6 of it,
// and that point has to stay later than the 0.08 s pop-in key, or the keys fall out of order.
constexpr float SCORE_LABEL_SECONDS = 0.9f;

// Nothing is built here. The function is only stored in the asset, to be run later on the root
// object it is given, so it must not capture anything by reference that dies with the caller.
std::shared_ptr<engine::PrefabAsset> Prefab(const std::string& key, std::function<void(engine::SceneObject&)> build) {
    auto p = std::make_shared<engine::PrefabAsset>();
    p->Key = key;
    p->Type = "prefab";
    p->Build = std::move(build);
    return p;
}

// Filled by position in the brace lists below, so the order of the fields matters: one added in
// the middle silently shifts the numbers after it. Fields left off the end keep their defaults;
// "Ice" stops after SizeEnd and so gets radius 0.4, additive blending and looping.
struct Emitter {
    Color Start, End;
    float Rate = 0;
    int Burst = 0;
    float Lifetime = 0.4f;
    float SpeedMin = 0.2f, SpeedMax = 0.8f;
    float SizeMin = 0.5f, SizeMax = 0.9f;
    // Relative to the starting size, not a size of its own: below 1 the particle shrinks, above 1
    // it swells, as the smoke does with 1.6 and 1.8.
    float SizeEnd = 0.2f;
    float Radius = 0.4f;
    bool Additive = true;
    bool Loop = true;
};

ParticleSystem& Particles(engine::SceneObject& parent, const std::string& name, const Emitter& e) {
    auto& o = parent.CreateChild(name);
    auto& ps = o.AddComponent<ParticleSystem>();
    ps.Looping = e.Loop;
    ps.Duration = 1;
    ps.PlayOnEnable = true;
    ps.EmissionRate = e.Rate;
    // Fired at time 0, all at once. The trails pass 0 and live from their rate alone.
    if (e.Burst > 0) ps.Bursts = {{0, e.Burst}};
    // A steady emitter has no burst and so gets the floor of 64, which must hold rate times
    // lifetime. Trail3 comes closest: 110 a second for 0.55 s is about 61 alive. Raise a rate or a
    // lifetime with this in mind.
    ps.MaxParticles = std::max(64, e.Burst * 2);
    ps.StartLifetime = e.Lifetime;
    ps.StartSpeedMin = e.SpeedMin;
    ps.StartSpeedMax = e.SpeedMax;
    ps.StartSizeMin = e.SizeMin;
    ps.StartSizeMax = e.SizeMax;
    ps.StartColor = {1, 1, 1, 1};
    ps.ColorOverLife = {e.Start, e.End};
    ps.SizeOverLife = {1, e.SizeEnd};
    ps.SpreadAngle = 180;
    ps.ShapeRadius = e.Radius;
    // Particles stay where they were born while the ball moves on, which is what draws the trail;
    // in local space they would be carried along with it.
    ps.SimulationSpace = ParticleSystem::Space::World;
    // Smoke needs alpha blending: additive light can only brighten, so dark grey would hardly
    // show.
    ps.Blend = e.Additive ? ParticleSystem::BlendMode::Additive : ParticleSystem::BlendMode::Alpha;
    // At the centre of what it follows: a ball turns as it rolls, and an
    // emitter off its centre would circle with it.
    return ps;
}

engine::Ref<ParticleSystem> RefTo(ParticleSystem& ps) { return engine::Ref<ParticleSystem>(&ps); }

void BuildTrail(engine::SceneObject& root) {
    auto& t = root.AddComponent<TrailSetting>();
    t.Trail.Trail1 = RefTo(TrailParticles(root, ItemId::Trail1));
    t.Trail.Trail2 = RefTo(TrailParticles(root, ItemId::Trail2));
    t.Trail.Trail3 = RefTo(TrailParticles(root, ItemId::Trail3));
    // The same emitter as Trail1, not a copy, so switching one on or off does it for both.
    t.DefaultParticle = t.Trail.Trail1;
    t.FireParticle = RefTo(Particles(root, "Fire",
                                     {Color::Hex(0xFFD166, 1), Color::Hex(0xD62828, 0), 140, 0, 0.35f, 0.5f, 1.5f, 0.8f,
                                      1.3f, 0.3f, 0.6f}));
    t.SmokeFire = RefTo(Particles(root, "SmokeFire",
                                  {Color::Hex(0x3C3C3C, 0.5f), Color::Hex(0x1A1A1A, 0), 40, 0, 0.8f, 0.3f, 0.9f, 0.9f,
                                   1.4f, 1.6f, 0.6f, false}));
    t.SmokeParticleFire = RefTo(Particles(root, "SmokeParticleFire",
                                          {Color::Hex(0xFFF3B0, 1), Color::Hex(0xFF7B00, 0), 30, 0, 0.5f, 2, 4, 0.15f,
                                           0.25f, 0.5f, 0.8f}));
    t.IceParticle = RefTo(Particles(root, "Ice",
                                    {Color::Hex(0xE0FBFF, 0.9f), Color::Hex(0x4CC9F0, 0), 120, 0, 0.45f, 0.2f, 0.7f,
                                     0.6f, 1.0f, 0.2f}));
    t.SmokeIce = RefTo(Particles(root, "SmokeIce",
                                 {Color::Hex(0xFFFFFF, 0.45f), Color::Hex(0xBDEBFF, 0), 35, 0, 0.9f, 0.2f, 0.6f, 1.0f,
                                  1.6f, 1.8f, 0.7f, false}));
    t.SmokeParticleIce = RefTo(Particles(root, "SmokeParticleIce",
                                         {Color::Hex(0xFFFFFF, 1), Color::Hex(0x90E0EF, 0), 25, 0, 0.6f, 1, 3, 0.15f,
                                          0.3f, 0.6f, 0.9f}));
    // Since the emitters play on enable, each one waits with its object off until it is wanted.
    // This has to come after the last emitter is created; one added below it would start by
    // itself.
    for (auto* ps : root.GetComponentsInChildren<ParticleSystem>(true)) ps->Owner().SetActive(false);
}

void BuildSpark(engine::SceneObject& root, BallEffectSettings style) {
    auto& s = root.AddComponent<SparkSettings>();
    s.BallEffectSettings = style;
    Emitter flash, bits;
    // A style without a case would leave both emitters at rate 0 and burst 0, which emit nothing.
    switch (style) {
    case BallEffectSettings::Fire:
        // One particle with no speed and no radius: a still glow on the point of impact, swelling
        // from 3.2 to 3.2 x 1.6 = 5.12 while it fades.
        flash = {Color::Hex(0xFFF3B0, 1), Color::Hex(0xFF5400, 0), 0, 1, 0.25f, 0, 0, 3.2f, 3.2f, 1.6f, 0};
        // Eighteen particles at 6 to 14 units a second for 0.5 s, so they fly some 3 to 7 units
        // out.
        bits = {Color::Hex(0xFFD166, 1), Color::Hex(0xD62828, 0), 0, 18, 0.5f, 6, 14, 0.35f, 0.6f, 0.2f, 0.3f};
        break;
    case BallEffectSettings::Ice:
        flash = {Color::Hex(0xFFFFFF, 0.9f), Color::Hex(0x90E0EF, 0), 0, 1, 0.25f, 0, 0, 2.8f, 2.8f, 1.6f, 0};
        bits = {Color::Hex(0xE0FBFF, 1), Color::Hex(0x4CC9F0, 0), 0, 16, 0.55f, 3, 9, 0.3f, 0.5f, 0.4f, 0.3f};
        break;
    case BallEffectSettings::Default:
        flash = {Color::Hex(0xFFFFFF, 0.8f), Color::Hex(0xFFE29A, 0), 0, 1, 0.18f, 0, 0, 2.4f, 2.4f, 1.5f, 0};
        bits = {Color::Hex(0xFFF6D5, 1), Color::Hex(0xFFB703, 0), 0, 12, 0.35f, 5, 11, 0.25f, 0.45f, 0.2f, 0.3f};
        break;
    }
    // Set here for all styles, as the lists above stop before Loop and would leave it true,
    // repeating the burst with every one-second cycle.
    flash.Loop = bits.Loop = false;
    s.Particles.emplace_back(&Particles(root, "Flash", flash));
    s.Particles.emplace_back(&Particles(root, "Bits", bits));
}

void BuildScoreLabel(engine::SceneObject& root) {
    auto& rect = root.AddComponent<engine::RectTransform>();
    rect.SetFixed({0, 0}, {260, 90});
    auto& label = root.AddComponent<engine::Label>();
    label.color = palette::TierGoldMark;
    label.lineHeight = 0.022f;
    label.font = DisplayFont();
    label.wrap = false;
    auto& score = root.AddComponent<ScoreDetection>();
    score.ScoreText = engine::Ref<engine::Label>(&label);
    // Pops in, holds, fades; then the label goes back to its pool.
    auto& anim = root.AddComponent<engine::Animator>();
    // Made on the first call and shared by the labels built after it, so a change to the clip for
    // one label would show on the others.
    static auto show = [] {
        auto c = std::make_shared<engine::AnimationClip>("show");
        // With 0.9 s: full by 0.08, held until 0.54, gone at 0.9.
        c->Add("", P::Alpha, {{0, 0.0f}, {0.08f, 1.0f}, {SCORE_LABEL_SECONDS * 0.6f, 1.0f}, {SCORE_LABEL_SECONDS, 0.0f}});
        return c;
    }();
    anim.AddState("show", show);
    // The name must match the state added above, since its end is what sends the label back.
    score.ReturnAtEndOf(anim, "show");
}

} // namespace

ParticleSystem& TrailParticles(engine::SceneObject& parent, ItemId trail) {
    // The three trail items: a cool comet, a warm sparkle, a green wake.
    switch (trail) {
    case ItemId::Trail2:
        return Particles(parent, "Trail2",
                         {Color::Hex(0xFFE29A, 0.9f), Color::Hex(0xFF5D8F, 0), 90, 0, 0.5f, 0.6f, 1.6f, 0.3f, 0.6f, 0.1f,
                          0.7f});
    case ItemId::Trail3:
        return Particles(parent, "Trail3",
                         {Color::Hex(0xC7F9CC, 0.85f), Color::Hex(0x2A9D8F, 0), 110, 0, 0.55f, 0.1f, 0.5f, 0.7f, 1.1f,
                          0.3f});
    // Trail1, and also the fallback for an item that is not a trail, so the caller gets a valid
    // emitter whatever it passes.
    default:
        return Particles(parent, "Trail1",
                         {Color::Hex(0xBFF4FF, 0.9f), Color::Hex(0x3A86FF, 0), 120, 0, 0.5f, 0.2f, 0.8f, 0.8f, 1.3f,
                          0.15f});
    }
}

// Builds the pools and leaves plain pointers to them in parts. The scene's objects own the
// components, so the pointers hold only as long as those objects do.
void BuildPools(engine::Scene& scene, Parts& parts) {
    // Score labels: on their own canvas, under the score list.
    auto& scoreCanvas = scene.CreateObject("ScoreList");
    scoreCanvas.AddComponent<engine::Canvas>();
    parts.Scores = &scoreCanvas.AddComponent<ScoreList>();
    auto& labels = scoreCanvas.CreateChild("ScoreObjectPooler");
    labels.AddComponent<engine::RectTransform>();
    auto& labelPool = labels.AddComponent<ScoreObjectPooler>();
    labelPool.m_template = Prefab("ScoreObject", BuildScoreLabel);
    // At 0.9 s a label, sixteen showing at once means about 17 scores a second.
    labelPool.m_size = 16;
    parts.ScoreLabels = &labelPool;

    auto& pools = scene.CreateObject("Pools");
    auto& trails = pools.CreateChild("TrailBasePooler").AddComponent<TrailBasePooler>();
    trails.m_template = Prefab("Trail", BuildTrail);
    trails.m_size = 6;
    parts.Trails = &trails;

    auto& sparkObject = pools.CreateChild("SparkSystem");
    auto& sparks = sparkObject.AddComponent<SparkSystem>();
    auto& sparkDefault = sparkObject.CreateChild("SparkDefault").AddComponent<SparkDefaultBasePooler>();
    // Build receives only the root, so the lambda is what fixes the style; each style has a prefab
    // and a pool type of its own.
    sparkDefault.m_template = Prefab("SparkDefault", [](engine::SceneObject& o) { BuildSpark(o, BallEffectSettings::Default); });
    sparkDefault.m_size = 10;
    auto& sparkIce = sparkObject.CreateChild("SparkIce").AddComponent<SparkIceBasePooler>();
    sparkIce.m_template = Prefab("SparkIce", [](engine::SceneObject& o) { BuildSpark(o, BallEffectSettings::Ice); });
    sparkIce.m_size = 4;
    auto& sparkFire = sparkObject.CreateChild("SparkFire").AddComponent<SparkFireBasePooler>();
    sparkFire.m_template = Prefab("SparkFire", [](engine::SceneObject& o) { BuildSpark(o, BallEffectSettings::Fire); });
    sparkFire.m_size = 4;
    // SparkSystem gets its three pools through these references, so a new style needs a pool above
    // and a reference here as well as a case in BuildSpark.
    sparks.SparkDefaultBasePooler = engine::Ref<SparkDefaultBasePooler>(&sparkDefault);
    sparks.SparkIceBasePooler = engine::Ref<SparkIceBasePooler>(&sparkIce);
    sparks.SparkFireBasePooler = engine::Ref<SparkFireBasePooler>(&sparkFire);
    parts.Sparks = &sparks;
}

} // namespace tambrell::content::table
