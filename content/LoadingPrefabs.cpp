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

void BuildLoadingFront(engine::SceneObject& root) {
    auto& shade = root.AddComponent<engine::Image>();
    shade.color = engine::Color(0, 0, 0, 0.6f);
    auto& dots = root.AddComponent<LoadingDots>();
    for (int i = 0; i < 3; ++i) {
        auto& dot = root.CreateChild("Dot" + std::to_string(i)).AddComponent<engine::Image>();
        dot.color = palette::Cream;
        dot.shape = engine::Image::Shape::Ellipse;
        dot.preserveAspect = 1;
        float x = 0.38f + i * 0.09f;
        dot.anchorMin = {x, 0.48f};
        dot.anchorMax = {x + 0.06f, 0.52f};
        dots.Dots.emplace_back(&dot);
    }
}

void BuildLoadingBack(engine::SceneObject& root) {
    auto& dots = root.AddComponent<LoadingDots>();
    for (int i = 0; i < 3; ++i) {
        auto& dot = root.CreateChild("Dot" + std::to_string(i)).AddComponent<engine::Image>();
        dot.color = palette::Cream;
        dot.shape = engine::Image::Shape::Ellipse;
        dot.preserveAspect = 1;
        float x = 0.86f + i * 0.035f;
        dot.anchorMin = {x, 0.02f};
        dot.anchorMax = {x + 0.025f, 0.035f};
        dots.Dots.emplace_back(&dot);
    }
}

} // namespace

void RegisterLoadingPrefabs(engine::Engine& engine) {
    engine.Assets().RegisterPrefab("LoadingFront", BuildLoadingFront);
    engine.Assets().RegisterPrefab("LoadingBack", BuildLoadingBack);
}

} // namespace tambrell::content
