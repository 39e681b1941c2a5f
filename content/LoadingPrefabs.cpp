// The loading indicators: the front one dims the screen under three pulsing
// dots; the back one is three small dots in the lower right corner that leave
// the screen usable.
#include "content/Content.h"
#include "content/Palette.h"
#include "engine/core/Engine.h"
#include "engine/ui/Image.h"
#include "ui/LoadingDots.h"

namespace tambrell::content {
namespace {

/// Three pulsing dots side by side, from `left`, each `width` wide and
/// `step` apart, between heights `bottom` and `top` (fractions of the screen).
void AddDots(engine::SceneObject& root, float left, float step, float width, float bottom, float top) {
    auto& dots = root.AddComponent<LoadingDots>();
    for (int i = 0; i < 3; ++i) {
        auto& dot = root.CreateChild("Dot" + std::to_string(i)).AddComponent<engine::Image>();
        dot.color = palette::Cream;
        dot.shape = engine::Image::Shape::Ellipse;
        dot.preserveAspect = 1;
        float x = left + i * step;
        dot.anchorMin = {x, bottom};
        dot.anchorMax = {x + width, top};
        dots.Dots.emplace_back(&dot);
    }
}

void BuildLoadingFront(engine::SceneObject& root) {
    auto& shade = root.AddComponent<engine::Image>();
    shade.color = engine::Color(0, 0, 0, 0.6f);
    AddDots(root, 0.38f, 0.09f, 0.06f, 0.48f, 0.52f);
}

void BuildLoadingBack(engine::SceneObject& root) { AddDots(root, 0.86f, 0.035f, 0.025f, 0.02f, 0.035f); }

} // namespace

void RegisterLoadingPrefabs(engine::Engine& engine) {
    engine.Assets().RegisterPrefab("LoadingFront", BuildLoadingFront);
    engine.Assets().RegisterPrefab("LoadingBack", BuildLoadingBack);
}

} // namespace tambrell::content
