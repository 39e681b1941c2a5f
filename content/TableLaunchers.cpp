// The launchers: a glowing pad (its body, which catches and bounces balls)
// under a spinning top that carries the throw's arrow, and the places they
// are dealt onto in the upper part of the table.
//
// Collision rules: the body is on its own layer, which a held ball (layer 8)
// passes through, so the ball can sit in the middle of the pad and leave it
// when thrown. The top's trigger is a little narrower than the body: a ball
// bouncing off the body never reaches it, and a thrown ball leaves it (and
// goes back to layer 0) only once it is clear of the body.
#include "content/Palette.h"
#include "content/Table.h"
#include "engine/anim/Animator.h"
#include "engine/core/Engine.h"
#include "engine/physics/CylinderCollider.h"
#include "engine/physics/SphereCollider.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "gameplay/BouncyBalls.h"
#include "gameplay/Launchers.h"
#include "gameplay/Movers.h"
#include "gameplay/StageSettings.h"

#include <map>
#include <string>

namespace tambrell::content::table {
namespace {

using engine::Vec3;
using P = engine::AnimationClip::Property;
using C = engine::Animator::Condition;

constexpr float BODY_RADIUS = 1.5f;
constexpr float BODY_HEIGHT = 2;
constexpr float TOP_TRIGGER_RADIUS = 1.4f;
/// The arrow's distance from the centre, at the launcher's own height, so the
/// throw is flat.
constexpr float ARROW_DISTANCE = 2.6f;
constexpr Vec3 BODY_SCALE{2 * BODY_RADIUS, BODY_HEIGHT, 2 * BODY_RADIUS};
constexpr Vec3 TOP_SCALE{1.1f, 0.14f, 1.1f};

/// Places on the upper part of the table, clear of the bouncy balls' layouts
/// and far enough apart (and from the rails) for a ball to pass between.
const std::vector<Vec3>& Places() {
    static const std::vector<Vec3> places{{-11, 1, 21.5f}, {0, 1, 20.5f}, {11, 1, 21.5f}, {-6, 1, 27.5f},
                                          {6, 1, 27.5f},   {-12.5f, 1, 30}, {12.5f, 1, 30}};
    return places;
}

/// A flat chevron pointing along +z, lying in the xz plane.
std::shared_ptr<engine::Mesh> Chevron() {
    auto m = std::make_shared<engine::Mesh>();
    auto add = [&](float x, float z) {
        m->Vertices.push_back({{x, 0, z}, {0, 1, 0}, {x + 0.5f, z + 0.5f}});
        return static_cast<std::uint32_t>(m->Vertices.size() - 1);
    };
    // Two triangles: the head and a notch cut from its back.
    std::uint32_t tip = add(0, 0.6f), left = add(-0.55f, -0.35f), notch = add(0, -0.05f), right = add(0.55f, -0.35f);
    m->Indices = {tip, left, notch, tip, notch, right};
    return m;
}

const std::shared_ptr<engine::AnimationClip>& Clip(const std::string& name) {
    static const auto clips = [] {
        std::map<std::string, std::shared_ptr<engine::AnimationClip>> c;
        auto idle = std::make_shared<engine::AnimationClip>("Idle");
        idle->Add("Body", P::LocalScale, {{0, BODY_SCALE}}).Add("LauncherActive/Top", P::LocalScale, {{0, TOP_SCALE}});
        auto bounce = std::make_shared<engine::AnimationClip>("bounce");
        bounce->Add("Body", P::LocalScale,
                    {{0, BODY_SCALE}, {0.06f, Vec3(3.6f, 1.8f, 3.6f)}, {0.14f, Vec3(2.85f, 2.1f, 2.85f)}, {0.2f, BODY_SCALE}});
        auto rotate = std::make_shared<engine::AnimationClip>("rotate");
        rotate->Add("LauncherActive/Top", P::LocalScale, {{0, TOP_SCALE}, {0.04f, Vec3(1.35f, 0.14f, 1.35f)}, {0.09f, TOP_SCALE}});
        c["Idle"] = idle;
        c["bounce"] = bounce;
        c["rotate"] = rotate;
        return c;
    }();
    return clips.at(name);
}

void Animate(engine::Animator& anim) {
    anim.AddState("Idle", Clip("Idle")).AddState("bounce", Clip("bounce")).AddState("rotate", Clip("rotate"));
    anim.AddTransition({"", "bounce", {C::Trigger("bounce")}, false});
    anim.AddTransition({"", "rotate", {C::Trigger("rotate")}, false});
    anim.AddTransition({"bounce", "Idle", {}, true});
    anim.AddTransition({"rotate", "Idle", {}, true});
}

} // namespace

void BuildLaunchers(engine::Scene& scene, Parts& parts) {
    static auto cylinder = engine::Mesh::Cylinder(40);
    static auto disc = engine::Mesh::Disc(40);
    static auto chevron = Chevron();
    auto glow = std::make_shared<engine::Material>("LauncherGlow", palette::Cream.WithAlpha(0.16f));
    glow->Transparent = true;
    glow->Unlit = true;
    auto arrowLook = std::make_shared<engine::Material>("LauncherArrow", palette::Cream);
    arrowLook->Unlit = true;
    auto notchLook = std::make_shared<engine::Material>("LauncherNotch", palette::Night.WithAlpha(0.7f));
    notchLook->Transparent = true;

    auto& root = scene.CreateObject("LauncherPosition");
    auto& placement = root.AddComponent<LauncherPosition>();
    for (std::size_t i = 0; i < Places().size(); ++i) {
        auto& spot = root.CreateChild("Place" + std::to_string(i));
        spot.GetTransform().LocalPosition = Places()[i];
        placement.LauncherLocation.emplace_back(&spot);
    }
    // Beyond the far rail and out of the camera's view.
    auto& parked = root.CreateChild("OuterTransfrom");
    parked.GetTransform().LocalPosition = {0, 1, 90};
    placement.OuterTransfrom = engine::Ref<engine::SceneObject>(&parked);
    parts.Stage->LauncherPosition = engine::Ref<LauncherPosition>(&placement);

    for (int i = 0; i < LAUNCHERS; ++i) {
        auto& o = scene.CreateObject("Launcher" + std::to_string(i));
        o.GetTransform().LocalPosition = Places()[static_cast<std::size_t>(i)];
        auto& body = o.AddComponent<engine::CylinderCollider>(BODY_RADIUS, BODY_HEIGHT);
        body.Tag = "Launcher";
        body.SetLayer(LAYER_LAUNCHER_BODY);

        auto& look = o.CreateChild("Body");
        look.GetTransform().LocalScale = BODY_SCALE;
        auto& renderer = look.AddComponent<engine::MeshRenderer>(cylinder, LauncherMaterial(ItemId::SpinnerLauncher1, false));
        // The pad's sign turns slowly: a launcher looks alive.
        auto& idle = look.AddComponent<RotateInfinite>();
        idle.Type = RotateInfinite::Direction::Y;
        idle.Speed = 45;
        auto& halo = o.CreateChild("Glow");
        halo.GetTransform().LocalPosition = {0, -0.97f, 0};
        halo.GetTransform().LocalScale = {5.2f, 1, 5.2f};
        halo.AddComponent<engine::MeshRenderer>(disc, glow);

        auto& type = o.AddComponent<LauncherType>();
        auto& launcher = o.AddComponent<Launcher>();
        type.Launcher = engine::Ref<Launcher>(&launcher);
        launcher.LauncherType = engine::Ref<LauncherType>(&type);
        type.LauncherRenderer = engine::Ref<engine::MeshRenderer>(&renderer);
        for (int id = static_cast<int>(ItemId::SpinnerLauncher1); id <= static_cast<int>(ItemId::IceLauncher3); ++id) {
            auto item = static_cast<ItemId>(id);
            type.LauncherMaterial.push_back({item, LauncherMaterial(item, false), LauncherMaterial(item, true)});
        }

        // The spinning top: its trigger at the balls' height, its disc on
        // the pad, and the arrow it carries.
        auto& top = o.CreateChild("LauncherActive");
        auto& trigger = top.AddComponent<engine::SphereCollider>(TOP_TRIGGER_RADIUS);
        trigger.SetTrigger(true);
        trigger.SetLayer(LAYER_LAUNCHER_TOP);
        top.AddComponent<LauncherActive>();
        auto& topLook = top.CreateChild("Top");
        topLook.GetTransform().LocalPosition = {0, BODY_HEIGHT / 2 + 0.08f, 0};
        topLook.GetTransform().LocalScale = TOP_SCALE;
        topLook.AddComponent<engine::MeshRenderer>(cylinder, LauncherTopMaterial(LauncherSkin::Spinner));
        auto& notch = top.CreateChild("Notch");
        notch.GetTransform().LocalPosition = {0, BODY_HEIGHT / 2 + 0.17f, 0.3f};
        notch.GetTransform().LocalScale = {0.18f, 0.04f, 0.45f};
        notch.AddComponent<engine::MeshRenderer>(engine::Mesh::Box(), notchLook);
        auto& arrow = top.CreateChild("Arrow");
        arrow.GetTransform().LocalPosition = {0, 0, ARROW_DISTANCE};
        auto& arrowMesh = arrow.CreateChild("Head");
        arrowMesh.GetTransform().LocalPosition = {0, BODY_HEIGHT / 2 + 0.3f, 0};
        arrowMesh.GetTransform().LocalScale = Vec3(1.6f);
        arrowMesh.AddComponent<engine::MeshRenderer>(chevron, arrowLook);
        arrow.SetActive(false);

        launcher.LauncherActive = engine::Ref<engine::SceneObject>(&top);
        launcher.Arrow = engine::Ref<engine::SceneObject>(&arrow);
        launcher.TrailBasePooler = engine::Ref<TrailBasePooler>(parts.Trails);
        auto& anim = o.AddComponent<engine::Animator>();
        Animate(anim);
        launcher.Animator = engine::Ref<engine::Animator>(&anim);

        parts.Stage->LauncherObject.emplace_back(&type);
    }
}

engine::MeshRenderer& LauncherLook(engine::SceneObject& parent, ItemId skin) {
    static auto cylinder = engine::Mesh::Cylinder(40);
    auto& look = parent.CreateChild("Body");
    look.GetTransform().LocalScale = BODY_SCALE;
    auto& renderer = look.AddComponent<engine::MeshRenderer>(cylinder, LauncherMaterial(skin, false));
    auto& top = parent.CreateChild("Top");
    top.GetTransform().LocalPosition = {0, BODY_HEIGHT / 2 + 0.08f, 0};
    top.GetTransform().LocalScale = TOP_SCALE;
    top.AddComponent<engine::MeshRenderer>(cylinder, LauncherTopMaterial(LauncherSkin::Spinner));
    return renderer;
}

} // namespace tambrell::content::table
