// The item pictures: each item shown as the table shows it (the ball in its
// skin, the ball with its trail, a piece of the field, the launcher pad),
// lit by the scene's lamp and drawn once into a texture; the tier
// backgrounds are the tier balls' own surfaces laid flat.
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

#include <glm/gtc/quaternion.hpp>

#include <cmath>

namespace tambrell::content {
namespace {

using engine::Vec3;

/// The camera looks at the origin from `elevation` degrees above the
/// horizon, `distance` away, from the near side.
void Aim(engine::Camera& camera, float elevation, float distance) {
    float a = glm::radians(elevation);
    Vec3 position{0, std::sin(a) * distance, -std::cos(a) * distance};
    auto& t = camera.GetTransform();
    t.LocalPosition = position;
    t.LocalRotation = glm::quatLookAt(glm::normalize(-position), Vec3(0, 1, 0));
}

int Index(ItemId id) { return static_cast<int>(id); }

} // namespace

GachaList DrawItemPictures(engine::Engine& engine, int size) {
    GachaList out;
    auto* renderer = engine.GetRenderer3D();
    if (!renderer) return out;
    // Off the table and inactive: nothing draws it but the calls below (the
    // table's camera would otherwise catch it in this frame).
    auto& studio = engine.CreateObject("ItemStudio");
    studio.SetActive(false);
    auto& cameraObject = studio.CreateChild("Camera");
    auto& camera = cameraObject.AddComponent<engine::Camera>();
    camera.Mode = engine::Camera::Projection::Perspective;
    camera.FieldOfView = 30;
    camera.NearClip = 0.1f;
    camera.FarClip = 100;
    camera.Background = {0, 0, 0, 0};
    static auto sphere = engine::Mesh::Sphere(36, 24);
    static auto box = engine::Mesh::Box();
    static auto quad = engine::Mesh::Quad();

    auto draw = [&](engine::SceneObject& model) { return renderer->RenderToTexture(camera, {&model}, size, size); };
    try {
        for (auto id : Enum::Values<ItemId>()) {
            auto& model = studio.CreateChild(std::string(Enum::Name(id)));
            int i = Index(id);
            if (i <= Index(ItemId::Ball9)) {
                auto& ball = model.CreateChild("Ball");
                ball.GetTransform().LocalScale = Vec3(2);
                // A quarter turn shows the skin's mark from the side as well.
                ball.GetTransform().LocalRotation = glm::angleAxis(glm::radians(-60.0f), Vec3(1, 0, 0));
                ball.AddComponent<engine::MeshRenderer>(sphere, table::MainBallMaterial(i));
                Aim(camera, 35, 5.6f);
            } else if (id <= ItemId::Trail3) {
                // The ball rolls in from the left; its trail follows it.
                auto& ball = model.CreateChild("Ball");
                ball.GetTransform().LocalScale = Vec3(1.4f);
                ball.AddComponent<engine::MeshRenderer>(sphere, table::MainBallMaterial(0));
                auto& trail = table::TrailParticles(ball, id);
                trail.Play();
                constexpr int STEPS = 40;
                for (int s = 0; s <= STEPS; ++s) {
                    float k = static_cast<float>(s) / STEPS;
                    ball.GetTransform().LocalPosition = {2.6f - 3.6f * k, 0, -0.8f + 1.2f * k};
                    trail.Simulate(1.0f / 60);
                }
                Aim(camera, 50, 9);
            } else if (id <= ItemId::Field3) {
                auto& cloth = model.CreateChild("Cloth");
                cloth.GetTransform().LocalScale = {3.6f, 0.1f, 5.2f};
                cloth.AddComponent<engine::MeshRenderer>(box, table::FieldMaterial(id));
                Aim(camera, 62, 10.5f);
            } else {
                table::LauncherLook(model, id);
                Aim(camera, 48, 11);
            }
            out.ItemList.push_back({id, draw(model)});
            engine.Destroy(&model);
        }
        // Tier backgrounds: the tier ball's surface, flat and facing the camera.
        camera.Mode = engine::Camera::Projection::Orthographic;
        camera.OrthographicSize = 1;
        cameraObject.GetTransform().LocalPosition = {0, 0, 5};
        cameraObject.GetTransform().LocalRotation = {1, 0, 0, 0};
        for (auto tier : Enum::Values<ItemTier>()) {
            auto& card = studio.CreateChild(std::string(Enum::Name(tier)));
            card.GetTransform().LocalScale = {2, 2, 1};
            card.AddComponent<engine::MeshRenderer>(quad, table::TierMaterial(static_cast<BouncyBallSkin>(tier)));
            out.TierList.push_back({tier, draw(card)});
            engine.Destroy(&card);
        }
    } catch (const std::exception& e) {
        engine::Log::Error("item pictures cannot be drawn: {}", e.what());
    }
    engine.Destroy(&studio);
    return out;
}

} // namespace tambrell::content
