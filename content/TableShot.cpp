// The shot's pieces on the table: the aim (a point one unit ahead of the
// main ball on a pivot that follows it), the start-line guide, the aiming
// ring, the aim line, and the BallPower component that drives them. Its
// on-screen parts (buttons, power bar, grade picture, marker) are the HUD's.
#include "content/Palette.h"
#include "content/Table.h"
#include "engine/core/Engine.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "gameplay/BallPower.h"
#include "gameplay/StageSettings.h"

#include <cmath>

namespace tambrell::content::table {
namespace {

using engine::Vec3;

/// One unit ahead: the strike impulse shootpower x (Aim - ball) is then the
/// graded speed itself on a ball of mass 1.
constexpr float AIM_DISTANCE = 1;
/// Longer than the table's diagonal.
constexpr float AIM_SWEEP_LENGTH = 70;

/// A flat ring in the xz plane, facing up.
std::shared_ptr<engine::Mesh> Ring(float inner, float outer, int segments = 64) {
    auto m = std::make_shared<engine::Mesh>();
    for (int s = 0; s <= segments; ++s) {
        float a = static_cast<float>(s) / segments * 6.2831853f;
        float x = std::cos(a), z = -std::sin(a);
        m->Vertices.push_back({{x * inner, 0, z * inner}, {0, 1, 0}, {0, 0}});
        m->Vertices.push_back({{x * outer, 0, z * outer}, {0, 1, 0}, {1, 1}});
    }
    for (int s = 0; s < segments; ++s) {
        auto b = static_cast<std::uint32_t>(s * 2);
        m->Indices.insert(m->Indices.end(), {b, b + 1, b + 3, b, b + 3, b + 2});
    }
    return m;
}

std::shared_ptr<engine::Material> Glow(const char* name, engine::Color c) {
    auto m = std::make_shared<engine::Material>(name, c);
    m->Transparent = true;
    m->Unlit = true;
    return m;
}

} // namespace

void BuildShot(engine::Scene& scene, Parts& parts) {
    auto& powerObject = scene.CreateObject("BallPower");
    auto& power = powerObject.AddComponent<BallPower>();
    parts.Power = &power;
    parts.Stage->BallPower = engine::Ref<BallPower>(&power);

    auto* body = parts.MainBall->GetComponent<engine::Rigidbody>();
    power.MainBallObject = engine::Ref<engine::SceneObject>(parts.MainBall);
    power.MainBallBody = engine::Ref<engine::Rigidbody>(body);
    power.BallCheckOnLauncher = engine::Ref<BallCheckOnLauncher>(parts.MainBall->GetComponent<BallCheckOnLauncher>());
    power.StageSettings = engine::Ref<StageSettings>(parts.Stage);
    power.maxLength = AIM_SWEEP_LENGTH;

    // The pivot follows the ball; its yaw is the aim.
    auto& rotation = scene.CreateObject("RotationArea");
    rotation.GetTransform().LocalPosition = MAIN_BALL_START;
    auto& aim = rotation.CreateChild("Aim");
    aim.GetTransform().LocalPosition = {0, 0, AIM_DISTANCE};
    power.RotationArea = engine::Ref<engine::SceneObject>(&rotation);
    power.Aim = engine::Ref<engine::SceneObject>(&aim);
    // Turned to face the finger; being on the ball, its bearing is the
    // finger's bearing from the ball.
    auto& checking = parts.MainBall->CreateChild("CheckingArea");
    power.CheckingArea = engine::Ref<engine::SceneObject>(&checking);

    // Aiming guide: a ring round the ball with a chevron on the aim.
    auto& guide = rotation.CreateChild("HitPointDirection");
    guide.GetTransform().LocalPosition = {0, -0.9f, 0};
    guide.AddComponent<engine::MeshRenderer>(Ring(2.0f, 2.35f), Glow("AimRing", palette::Cream.WithAlpha(0.45f)));
    auto& head = guide.CreateChild("Head");
    head.GetTransform().LocalPosition = {0, 0.02f, 3.1f};
    head.GetTransform().LocalScale = {0.7f, 1, 1.1f};
    head.AddComponent<engine::MeshRenderer>(Ring(0.0f, 0.5f, 3), Glow("AimHead", palette::Gold.WithAlpha(0.9f)));
    guide.SetActive(false);
    power.HitPointDirection = engine::Ref<engine::SceneObject>(&guide);

    // The start line along which the ball slides while it is placed.
    auto& startLine = scene.CreateObject("LinePosition");
    auto& line = startLine.AddComponent<engine::LineRenderer>();
    line.SetPositions({{-BallPower::POSITION_LIMIT, 0.05f, MAIN_BALL_START.z},
                       {BallPower::POSITION_LIMIT, 0.05f, MAIN_BALL_START.z}});
    line.Width = 0.3f;
    line.StartColor = palette::Cream.WithAlpha(0.15f);
    line.EndColor = palette::Cream.WithAlpha(0.15f);
    for (float x : {-BallPower::POSITION_LIMIT, BallPower::POSITION_LIMIT}) {
        auto& end = startLine.CreateChild(x < 0 ? "LeftEnd" : "RightEnd");
        end.GetTransform().LocalPosition = {x, 0.05f, MAIN_BALL_START.z};
        end.AddComponent<engine::MeshRenderer>(Ring(0.35f, 0.6f, 24), Glow("LineEnd", palette::Cream.WithAlpha(0.4f)));
    }
    power.LinePosition = engine::Ref<engine::SceneObject>(&startLine);

    // The aim line: from the ball to where it would first touch.
    auto& aimLine = scene.CreateObject("AimLine");
    auto& polyline = aimLine.AddComponent<engine::LineRenderer>();
    polyline.Width = 0.45f;
    polyline.StartColor = palette::Cream.WithAlpha(0.85f);
    polyline.EndColor = palette::Gold.WithAlpha(0.6f);
    polyline.SortingOrder = 2;
    polyline.SetPositions({MAIN_BALL_START, MAIN_BALL_START});
    aimLine.SetActive(false);
    power.ObjectLine.Line = engine::Ref<engine::LineRenderer>(&polyline);
}

} // namespace tambrell::content::table
