/*
 * Renders each tutorial card's picture from the live scene with one camera, moved from shot to
 * shot. Render gathers a shot's objects, picks the centre, places the camera above it and hands
 * the resulting texture to the card's image. A shot that fails is logged and the rest still go
 * ahead.
 */
#include "tutorial/TutorialPictures.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer3D.h"
#include "engine/render/Texture.h"
#include "engine/ui/Image.h"

#include <glm/gtc/quaternion.hpp>

namespace tambrell {
namespace {

/// Above the table, high enough for the tallest launcher.
constexpr float CAMERA_HEIGHT = 60;

} // namespace

// True when at least one picture was drawn, so some cards may still lack theirs.
bool TutorialPictures::Render() {
    _rendered = 0;
    auto* renderer = GetEngine().GetRenderer3D();
    auto* camera = Camera.Get();
    if (!renderer || !camera) return false;
    auto& pose = camera->Owner().GetTransform();
    // Straight down with +z up the picture, as the table's own camera looks.
    pose.SetRotation(glm::angleAxis(glm::radians(180.0f), engine::Vec3(0, 1, 0)) *
                     glm::angleAxis(glm::radians(-90.0f), engine::Vec3(1, 0, 0)));
    for (auto& shot : Shots) {
        auto* target = shot.Target.Get();
        if (!target) continue;
        std::vector<engine::SceneObject*> objects;
        for (auto& o : shot.Objects)
            if (o) objects.push_back(o.Get());
        engine::Vec3 centre = shot.Centre;
        for (auto& f : shot.Follow) {
            if (!f) continue;
            engine::Vec3 at = f->GetTransform().Position();
            // TableMin and TableMax are 2D, so their y is compared with world z. With the default
            // bounds an object at z 40 lies beyond 34 and the next candidate is tried; if none
            // fits, shot.Centre stands.
            if (at.x < TableMin.x || at.x > TableMax.x || at.z < TableMin.y || at.z > TableMax.y) continue;
            centre = {at.x, 0, at.z};
            objects.push_back(f.Get());
            if (auto* props = shot.Props.Get()) props->GetTransform().SetPosition({at.x, 0, at.z});
            break;
        }
        // Added after the loop so that the props are drawn even when no followed object was on the
        // table.
        if (auto* props = shot.Props.Get()) objects.push_back(props);
        pose.SetPosition(centre + engine::Vec3(0, CAMERA_HEIGHT, 0));
        camera->OrthographicSize = shot.HalfHeight;
        try {
            target->Sprite = renderer->RenderToTexture(*camera, objects, Width, Height);
            target->color = {1, 1, 1, 1};
            ++_rendered;
        } catch (const std::exception& e) {
            // The card keeps its plain background; the tutorial still works.
            engine::Log::Warning("TutorialPictures: a card's picture could not be drawn: {}", e.what());
        }
    }
    return _rendered > 0;
}

} // namespace tambrell
