// The item pictures: each item shown as the table shows it (the ball in its
// skin, the ball with its trail, a piece of the field, the launcher pad),
// lit by the scene's lamp and drawn once; the tier backgrounds are the tier
// balls' own surfaces laid flat.
#include "content/MetaPanels.h"
#include "content/Table.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Renderer3D.h"
#include "engine/render/Texture.h"

#include <glm/gtc/quaternion.hpp>

#include <cmath>

namespace tambrell::content {
namespace {

using engine::Vec3;

/// World units of one cell of the sheet the pictures are drawn on.
constexpr float CELL = 2.9f;
constexpr int COLUMNS = 6;

int Index(ItemId id) { return static_cast<int>(id); }

/// Turns a model towards the camera as if seen from `elevation` degrees
/// above the table, and sets its size.
void Pose(engine::SceneObject& model, float elevation, float scale) {
    model.GetTransform().LocalRotation = glm::angleAxis(glm::radians(elevation), Vec3(1, 0, 0));
    model.GetTransform().LocalScale = Vec3(scale);
}

} // namespace

GachaList DrawItemPictures(engine::Engine& engine, int size) {
    GachaList out;
    auto* renderer = engine.GetRenderer3D();
    if (!renderer) return out;
    static auto sphere = engine::Mesh::Sphere(36, 24);
    static auto box = engine::Mesh::Box();
    static auto quad = engine::Mesh::Quad();

    // One sheet, one draw: every item and tier in a cell of a grid facing
    // an orthographic camera, cut into pictures afterwards. Off the table
    // and inactive, so that nothing but this draw sees it (the table's
    // camera would otherwise catch it in this frame).
    auto& studio = engine.CreateObject("ItemStudio");
    studio.SetActive(false);
    const auto items = Enum::Values<ItemId>();
    const auto tiers = Enum::Values<ItemTier>();
    const int cells = static_cast<int>(items.size() + tiers.size());
    const int rows = (cells + COLUMNS - 1) / COLUMNS;
    auto cellCentre = [&](int cell) {
        int col = cell % COLUMNS, row = cell / COLUMNS;
        return Vec3((static_cast<float>(col) + 0.5f) * CELL, (static_cast<float>(rows - row) - 0.5f) * CELL, 0);
    };

    int cell = 0;
    for (auto id : items) {
        auto& model = studio.CreateChild(std::string(Enum::Name(id)));
        model.GetTransform().LocalPosition = cellCentre(cell++);
        int i = Index(id);
        if (i <= Index(ItemId::Ball9)) {
            Pose(model, 35, 1);
            auto& ball = model.CreateChild("Ball");
            ball.GetTransform().LocalScale = Vec3(2);
            // Turned a little, so the skin's mark shows from the side too.
            ball.GetTransform().LocalRotation = glm::angleAxis(glm::radians(-60.0f), Vec3(1, 0, 0));
            ball.AddComponent<engine::MeshRenderer>(sphere, table::MainBallMaterial(i));
        } else if (id <= ItemId::Trail3) {
            // The ball rolls in from the right; its trail follows it.
            Pose(model, 50, 1);
            auto& ball = model.CreateChild("Ball");
            ball.GetTransform().LocalScale = Vec3(1.1f);
            ball.AddComponent<engine::MeshRenderer>(sphere, table::MainBallMaterial(0));
            auto& trail = table::TrailParticles(ball, id);
            // Blended by alpha here: added light leaves a see-through
            // picture nearly empty.
            trail.Blend = engine::ParticleSystem::BlendMode::Alpha;
            trail.Play();
            constexpr int STEPS = 36;
            for (int s = 0; s <= STEPS; ++s) {
                float k = static_cast<float>(s) / STEPS;
                ball.GetTransform().LocalPosition = {0.9f - 1.5f * k, 0, -0.5f + 0.8f * k};
                trail.Simulate(1.0f / 60);
            }
        } else if (id <= ItemId::Field3) {
            Pose(model, 62, 0.5f);
            auto& cloth = model.CreateChild("Cloth");
            cloth.GetTransform().LocalScale = {3.6f, 0.1f, 5.2f};
            cloth.AddComponent<engine::MeshRenderer>(box, table::FieldMaterial(id));
        } else {
            Pose(model, 48, 0.62f);
            auto& pad = model.CreateChild("Pad");
            pad.GetTransform().LocalPosition = {0, -0.4f, 0};
            table::LauncherLook(pad, id);
        }
    }
    // Tier backgrounds: the tier ball's surface laid flat, filling its cell.
    for (auto tier : tiers) {
        auto& card = studio.CreateChild(std::string(Enum::Name(tier)));
        card.GetTransform().LocalPosition = cellCentre(cell++);
        card.GetTransform().LocalScale = {CELL, CELL, 1};
        card.AddComponent<engine::MeshRenderer>(quad, table::TierMaterial(static_cast<BouncyBallSkin>(tier)));
    }

    auto& cameraObject = studio.CreateChild("Camera");
    cameraObject.GetTransform().LocalPosition = {COLUMNS * CELL / 2, rows * CELL / 2, 50};
    auto& camera = cameraObject.AddComponent<engine::Camera>();
    camera.Mode = engine::Camera::Projection::Orthographic;
    camera.OrthographicSize = rows * CELL / 2;
    camera.NearClip = 1;
    camera.FarClip = 100;
    camera.Background = {0, 0, 0, 0};

    try {
        auto sheet = renderer->RenderToTexture(camera, {&studio}, COLUMNS * size, rows * size);
        auto cut = [&](int index) {
            int col = index % COLUMNS, row = index / COLUMNS;
            std::vector<std::uint8_t> px(static_cast<std::size_t>(size) * size * 4);
            const std::size_t line = static_cast<std::size_t>(size) * 4;
            for (int y = 0; y < size; ++y)
                std::copy_n(sheet->At(col * size, row * size + y), line, &px[static_cast<std::size_t>(y) * line]);
            auto picture = std::make_shared<engine::Texture>();
            picture->SetPixels(size, size, std::move(px));
            return picture;
        };
        int index = 0;
        for (auto id : items) out.ItemList.push_back({id, cut(index++)});
        for (auto tier : tiers) out.TierList.push_back({tier, cut(index++)});
    } catch (const std::exception& e) {
        engine::Log::Error("item pictures cannot be drawn: {}", e.what());
        out = {};
    }
    engine.Destroy(&studio);
    return out;
}

} // namespace tambrell::content
