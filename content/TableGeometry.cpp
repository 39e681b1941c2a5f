// The table's frame: the camera straight above it, the light, the floor with
// the field's cloth, the four rails, the aiming area and the layer matrix.
#include "content/Palette.h"
#include "content/Table.h"
#include "engine/core/Engine.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsMaterial.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Renderer.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "gameplay/CameraFeedback.h"
#include "gameplay/FieldInventory.h"

#include <glm/gtc/quaternion.hpp>

namespace tambrell::content::table {
namespace {

using engine::Vec3;

constexpr float RAIL_THICKNESS = 1.2f;
constexpr float RAIL_HEIGHT = 3;

engine::PhysicsMaterial RailBounce() {
    // Lively rails: the higher bounce of the pair wins, so every ball keeps
    // most of its speed off a rail whatever its own surface.
    engine::PhysicsMaterial m;
    m.Bounciness = 0.85f;
    m.BounceCombine = engine::PhysicsMaterial::Combine::Maximum;
    m.DynamicFriction = m.StaticFriction = 0.1f;
    m.FrictionCombine = engine::PhysicsMaterial::Combine::Minimum;
    return m;
}

void Rail(engine::Scene& scene, const char* name, Vec3 centre, Vec3 size, const std::shared_ptr<engine::Material>& wood,
          const std::shared_ptr<engine::Material>& cushion) {
    auto& o = scene.CreateObject(name);
    o.GetTransform().LocalPosition = centre;
    auto& box = o.AddComponent<engine::BoxCollider>(size);
    box.Tag = "Wall";
    box.SetMaterial(RailBounce());
    auto& body = o.CreateChild("Wood");
    body.GetTransform().LocalScale = size;
    body.AddComponent<engine::MeshRenderer>(engine::Mesh::Box(), wood).Still = true;
    // A lighter cap along the top edge reads as the rail's polished top.
    auto& cap = o.CreateChild("Cap");
    cap.GetTransform().LocalPosition = {0, size.y / 2 + 0.01f, 0};
    if (size.x > size.z) cap.GetTransform().LocalScale = {size.x - 0.4f, 0.02f, size.z * 0.45f};
    else cap.GetTransform().LocalScale = {size.x * 0.45f, 0.02f, size.z - 0.4f};
    cap.AddComponent<engine::MeshRenderer>(engine::Mesh::Box(), cushion).Still = true;
}

} // namespace

void BuildGeometry(engine::Scene& scene, Parts& parts) {
    auto& gameWorld = scene.CreateObject("GameWorld");
    auto& rig = gameWorld.CreateChild("CameraRig");
    rig.GetTransform().LocalPosition = {0, 0, CAMERA_Z};
    parts.GameWorld = &gameWorld;
    parts.CameraRig = &rig;
    auto& cameraObject = rig.CreateChild("Main Camera");
    auto& engine = cameraObject.GetEngine();
    auto& world = engine::PhysicsWorld::Of(engine);
    // A held ball sits inside its launcher's body and leaves through it; the
    // aiming area is for the pointer's ray alone.
    world.IgnoreLayerCollision(LAYER_HELD, LAYER_LAUNCHER_BODY);
    for (int layer = 0; layer < engine::PhysicsWorld::LAYER_COUNT; ++layer)
        world.IgnoreLayerCollision(LAYER_AIM, layer);

    // Straight down, +z up the screen (turned half round about y first).
    cameraObject.GetTransform().LocalPosition = {0, 60, 0};
    cameraObject.GetTransform().LocalRotation = glm::angleAxis(glm::radians(180.0f), Vec3(0, 1, 0)) *
                                                glm::angleAxis(glm::radians(-90.0f), Vec3(1, 0, 0));
    // Whatever no camera draws (the table hidden behind the first-start
    // questions and the menu's panels) shows the game's night blue.
    if (auto* renderer = engine.GetRenderer()) renderer->ClearColor = palette::Night;
    auto& camera = cameraObject.AddComponent<engine::Camera>();
    camera.Mode = engine::Camera::Projection::Orthographic;
    camera.IsMain = true;
    camera.NearClip = 1;
    camera.FarClip = 120;
    camera.Background = palette::Night;
    auto& fit = cameraObject.AddComponent<Camera2D>();
    fit.CameraArray.emplace_back(&camera);
    fit.Width = DESIGN_WIDTH;
    fit.Height = DESIGN_HEIGHT;
    fit.OrientationArray = {Camera2D::Orientation::Portrait, Camera2D::Orientation::Landscape};
    camera.OrthographicSize = fit.SizeFor(static_cast<float>(engine.ScreenWidth()),
                                          static_cast<float>(engine.ScreenHeight()));
    parts.Camera = &camera;

    // A warm lamp high over the far end, slightly from the side, so balls
    // get their highlight up and to the left of centre.
    auto& sun = scene.CreateObject("Light");
    sun.GetTransform().LocalRotation = glm::quatLookAt(glm::normalize(Vec3(0.2f, -1, -0.3f)), Vec3(0, 0, 1));
    auto& light = sun.AddComponent<engine::Light>();
    light.LightColor = {1, 0.97f, 0.9f, 1};
    light.Intensity = 1.0f;
    light.Ambient = {0.5f, 0.5f, 0.56f, 1};

    // The floor: its top at y = 0, reaching under the rails.
    float width = 2 * (WALL_INNER_X + RAIL_THICKNESS), length = WALL_FAR_Z - WALL_NEAR_Z + 2 * RAIL_THICKNESS;
    float midZ = (WALL_FAR_Z + WALL_NEAR_Z) / 2;
    auto& floor = scene.CreateObject("Floor");
    floor.GetTransform().LocalPosition = {0, -0.5f, midZ};
    auto& floorBox = floor.AddComponent<engine::BoxCollider>(Vec3(width, 1, length));
    engine::PhysicsMaterial cloth;
    cloth.DynamicFriction = cloth.StaticFriction = 0.15f;
    floorBox.SetMaterial(cloth);
    auto& cloth3d = floor.CreateChild("Cloth");
    cloth3d.GetTransform().LocalScale = {width, 1, length};
    // One cloth per field skin; the stage rules show the equipped one.
    auto& skins = cloth3d.AddComponent<FieldInventory>();
    static auto box = engine::Mesh::Box();
    for (auto id : {ItemId::Field1, ItemId::Field2, ItemId::Field3}) {
        auto& skin = cloth3d.CreateChild(std::string(Enum::Name(id)));
        // The floor and the rails never move: the renderer keeps their picture.
        skin.AddComponent<engine::MeshRenderer>(box, FieldMaterial(id)).Still = true;
        skin.SetActive(id == ItemId::Field1);
        skins.ListItem.push_back({id, engine::Ref<engine::SceneObject>(&skin)});
    }
    parts.Floor = &cloth3d;
    parts.Fields = &skins;

    auto wood = std::make_shared<engine::Material>("Rail", palette::Rail);
    wood->Gloss = 0.35f;
    auto cushion = std::make_shared<engine::Material>("RailTop", palette::RailTop);
    cushion->Gloss = 0.6f;
    float railY = RAIL_HEIGHT / 2;
    float sideX = WALL_INNER_X + RAIL_THICKNESS / 2;
    float endLength = 2 * (WALL_INNER_X + RAIL_THICKNESS);
    Rail(scene, "WallLeft", {-sideX, railY, midZ}, {RAIL_THICKNESS, RAIL_HEIGHT, length}, wood, cushion);
    Rail(scene, "WallRight", {sideX, railY, midZ}, {RAIL_THICKNESS, RAIL_HEIGHT, length}, wood, cushion);
    Rail(scene, "WallNear", {0, railY, WALL_NEAR_Z - RAIL_THICKNESS / 2}, {endLength, RAIL_HEIGHT, RAIL_THICKNESS}, wood,
         cushion);
    Rail(scene, "WallFar", {0, railY, WALL_FAR_Z + RAIL_THICKNESS / 2}, {endLength, RAIL_HEIGHT, RAIL_THICKNESS}, wood,
         cushion);

    // The aiming area: a thin slab just above the cloth, larger than the
    // view so a drag anywhere over the table (or its margins) turns the aim;
    // a ray from above meets a ball or a launcher before it.
    auto& aimArea = scene.CreateObject("HitPoint");
    aimArea.GetTransform().LocalPosition = {0, 0.1f, CAMERA_Z};
    auto& area = aimArea.AddComponent<engine::BoxCollider>(Vec3(120, 0.1f, 120));
    area.SetTrigger(true);
    area.SetLayer(LAYER_AIM);
    area.Tag = "HitPoint";
}

} // namespace tambrell::content::table
