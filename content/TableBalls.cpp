// The balls: the main ball on its start line and the twelve bouncy balls,
// each with the three components every ball carries, and the start layouts
// the bouncy balls are dealt onto.
#include "content/Table.h"
#include "engine/core/Engine.h"
#include "engine/physics/PhysicsMaterial.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "gameplay/BallPower.h"
#include "gameplay/BouncyBalls.h"
#include "gameplay/Movers.h"
#include "gameplay/Scoring.h"
#include "gameplay/StageSettings.h"
#include "gameplay/FieldInventory.h"

#include <cmath>
#include <string>

namespace tambrell::content::table {
namespace {

using engine::Vec3;

/// Linear and angular drag: a ball let go at the fastest launcher throw
/// (105 units/s) slows to the rest speed in about four and a half seconds.
constexpr float BALL_DRAG = 1.2f;
constexpr float BALL_ANGULAR_DRAG = 1.2f;
/// Centre distance of touching neighbours in a rack, with a hair's gap.
constexpr float RACK = 2 * BALL_RADIUS + 0.15f;

engine::PhysicsMaterial DefaultBall() {
    engine::PhysicsMaterial m;
    m.Bounciness = 0.8f;
    m.DynamicFriction = m.StaticFriction = 0.15f;
    return m;
}

engine::PhysicsMaterial IceBall() {
    engine::PhysicsMaterial m;
    m.Bounciness = 0.95f;
    m.DynamicFriction = m.StaticFriction = 0;
    m.FrictionCombine = engine::PhysicsMaterial::Combine::Minimum;
    return m;
}

engine::SceneObject& MakeBall(engine::Scene& scene, Parts& parts, const std::string& name, Vec3 at, bool isMain) {
    // Drawn as the exact sphere; the triangles are its bounds and what a
    // renderer falls back to.
    static auto mesh = [] {
        auto m = engine::Mesh::Sphere(24, 16);
        m->Round = true;
        return m;
    }();
    auto& o = scene.CreateObject(name);
    o.GetTransform().LocalPosition = at;
    auto& collider = o.AddComponent<engine::SphereCollider>(BALL_RADIUS);
    collider.Tag = isMain ? "MainBall" : "Ball";
    collider.SetMaterial(DefaultBall());
    auto& body = o.AddComponent<engine::Rigidbody>();
    body.SetMass(1);
    body.SetDrag(BALL_DRAG);
    body.SetAngularDrag(BALL_ANGULAR_DRAG);
    // The table is flat: balls never leave the cloth.
    body.SetConstraints(engine::Rigidbody::FreezePositionY);
    auto& look = o.CreateChild("Body");
    look.GetTransform().LocalScale = Vec3(2 * BALL_RADIUS);
    auto& renderer = look.AddComponent<engine::MeshRenderer>(
        mesh, isMain ? MainBallMaterial(0) : TierMaterial(BouncyBallSkin::Metal));

    // Its shade on the cloth: a flat disc through the ball's middle that keeps
    // level while the ball rolls (only the part outside the ball shows).
    static auto shadeLook = [] {
        auto m = std::make_shared<engine::Material>("BallShade", engine::Color{1, 1, 1, 1});
        m->MainTexture = ShadeTexture();
        m->Transparent = true;
        m->Unlit = true;
        return m;
    }();
    // The shade's picture is clear outside its circle: a square shows it.
    static auto disc = engine::Mesh::FlatSquare();
    auto& shade = o.CreateChild("Shade");
    shade.GetTransform().LocalScale = Vec3(2.9f * BALL_RADIUS, 1, 2.9f * BALL_RADIUS);
    shade.AddComponent<engine::MeshRenderer>(disc, shadeLook);
    shade.AddComponent<RotateObject>();

    auto& onLauncher = o.AddComponent<BallCheckOnLauncher>();
    (void)onLauncher;
    auto& settings = o.AddComponent<BouncyBallsSettings>();
    settings.IsMainBall = isMain;
    settings.BouncyBallMaterial = {TierMaterial(BouncyBallSkin::Diamond), TierMaterial(BouncyBallSkin::Gold),
                                   TierMaterial(BouncyBallSkin::Silver), TierMaterial(BouncyBallSkin::Bronze),
                                   TierMaterial(BouncyBallSkin::Metal)};
    for (int i = 0; i < 10; ++i) settings.MainBallMaterial.ball[i] = MainBallMaterial(i);
    settings.PhysicDefaultBall = DefaultBall();
    settings.PhysicIceBall = IceBall();
    settings.IceSkin = IceBallMaterial();
    settings.FireSkin = FireBallMaterial();
    settings.TrailBasePooler = engine::Ref<TrailBasePooler>(parts.Trails);
    settings.currentRenderer = engine::Ref<engine::MeshRenderer>(&renderer);
    settings._thisCollider = engine::Ref<engine::SphereCollider>(&collider);

    auto& score = o.AddComponent<ScoreCollision>();
    score.SparkSystem = engine::Ref<SparkSystem>(parts.Sparks);
    score.BouncyBallsSettings = engine::Ref<BouncyBallsSettings>(&settings);
    score.StageSettings = engine::Ref<StageSettings>(parts.Stage);
    score.ScoreObjectPooler = engine::Ref<ScoreObjectPooler>(parts.ScoreLabels);

    parts.Stage->BallBodies.emplace_back(&body);
    return o;
}

// --- start layouts: twelve spots each, between the start line and the launchers ---

std::vector<Vec3> Rows(const std::vector<int>& counts, float z0, float dx, float dz) {
    std::vector<Vec3> spots;
    for (std::size_t row = 0; row < counts.size(); ++row) {
        int n = counts[row];
        for (int i = 0; i < n; ++i)
            spots.push_back({(i - (n - 1) / 2.0f) * dx, 1, z0 + static_cast<float>(row) * dz});
    }
    return spots;
}

/// A close-packed rack of 3, 4 and 5 balls, its narrow end to the main ball.
std::vector<Vec3> Rack() { return Rows({3, 4, 5}, 3, RACK, RACK * 0.866f); }
/// A loose diamond.
std::vector<Vec3> Diamond() { return Rows({1, 2, 3, 3, 2, 1}, 0, 3.3f, 2.8f); }
/// Two staggered rows of four with four spread between them.
std::vector<Vec3> Staggered() {
    std::vector<Vec3> spots;
    for (int i = 0; i < 4; ++i) spots.push_back({-10.5f + 7 * i, 1, 1.5f});
    for (int i = 0; i < 4; ++i) spots.push_back({-7 + 4.67f * i, 1, 7.5f});
    for (int i = 0; i < 4; ++i) spots.push_back({-10.5f + 7 * i, 1, 13.5f});
    return spots;
}
/// A ring round the middle of the table.
std::vector<Vec3> Ring() {
    std::vector<Vec3> spots;
    for (int i = 0; i < BOUNCY_BALLS; ++i) {
        float a = static_cast<float>(i) / BOUNCY_BALLS * 6.2831853f;
        spots.push_back({7.5f * std::sin(a), 1, 7.5f + 7.5f * std::cos(a)});
    }
    return spots;
}

} // namespace

void BuildBalls(engine::Scene& scene, Parts& parts) {
    parts.MainBall = &MakeBall(scene, parts, "MainBall", MAIN_BALL_START, true);

    auto& layouts = scene.CreateObject("PositionBallSystem");
    auto& system = layouts.AddComponent<PositionBallSystem>();
    const std::vector<std::pair<const char*, std::vector<Vec3>>> templates{
        {"Rack", Rack()}, {"Diamond", Diamond()}, {"Staggered", Staggered()}, {"Ring", Ring()}};
    for (auto& [name, spots] : templates) {
        auto& t = layouts.CreateChild(name);
        auto& settings = t.AddComponent<PositionBallSettings>();
        for (std::size_t i = 0; i < spots.size(); ++i) {
            auto& spot = t.CreateChild("Spot" + std::to_string(i));
            spot.GetTransform().LocalPosition = spots[i];
            settings.BallPosition.emplace_back(&spot);
        }
        system.PositionBallTemplate.emplace_back(&settings);
    }
    parts.Stage->PositionBallSystem = engine::Ref<PositionBallSystem>(&system);
    parts.Stage->FieldInventory = engine::Ref<FieldInventory>(parts.Fields);

    // Dealt onto the rack until the first stage is set up.
    const auto first = Rack();
    for (int i = 0; i < BOUNCY_BALLS; ++i)
        MakeBall(scene, parts, "Ball" + std::to_string(i), first[static_cast<std::size_t>(i)], false);
}

} // namespace tambrell::content::table
