/*
 * Renders the chosen category's objects into a picture for the panel. ShowCategory only stores the
 * type; the next OnLateUpdate turns the table, collects the objects through Drawn and renders
 * them.
 */
#include "meta/ShopWorld.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer3D.h"
#include "engine/ui/Image.h"

#include <algorithm>
#include <cmath>

namespace tambrell {

void ShopWorld::ShowCategory(ItemType type) { _category = type; }

// Looks at direct children only, and at their own active flag rather than their parents'.
std::vector<engine::SceneObject*> ShopWorld::Drawn() const {
    std::vector<engine::SceneObject*> out;
    for (const auto& display : Displays) {
        if (std::find(display.Types.begin(), display.Types.end(), _category) == display.Types.end()) continue;
        auto* group = display.Group.Get();
        if (!group) continue;
        for (std::size_t i = 0; i < group->ChildCount(); ++i)
            if (group->Child(i)->ActiveSelf()) out.push_back(group->Child(i));
    }
    return out;
}

void ShopWorld::OnLateUpdate() {
    // Unscaled time keeps the table turning while the game's time is scaled or stopped. Wrapping
    // keeps the angle small: 350 plus 15 becomes 5.
    _angle = std::fmod(_angle + DegreesPerSecond * static_cast<float>(GetEngine().GetTime().UnscaledDeltaTime()), 360.0f);
    if (auto* table = Turntable.Get())
        table->GetTransform().LocalRotation = glm::angleAxis(glm::radians(_angle), engine::Vec3(0, 1, 0));
    auto* renderer = GetEngine().GetRenderer3D();
    auto* camera = Camera.Get();
    auto* screen = Screen.Get();
    if (!renderer || !camera || !screen || !screen->Owner().ActiveInHierarchy()) return;
    try {
        screen->Sprite = renderer->RenderToTexture(*camera, Drawn(), PictureWidth, PictureHeight);
    } catch (const std::exception& e) {
        engine::Log::Error("showroom: cannot draw its picture: {}", e.what());
        // Dropping the reference makes later frames return early instead of failing and logging
        // every frame.
        Screen = nullptr;
    }
}

} // namespace tambrell
