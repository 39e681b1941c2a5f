#include "engine/ui/Canvas.h"

#include <algorithm>

#include <cmath>

namespace engine {

Canvas::Fit Canvas::FitTo(float w, float h) const { return FitTo(ReferenceResolution, Match, w, h); }

Canvas::Fit Canvas::FitTo(Vec2 reference, float match, float w, float h) {
    Fit fit;
    if (w <= 0 || h <= 0 || reference.x <= 0 || reference.y <= 0) {
        fit.Area = {0, 0, std::max(w, 0.0f), std::max(h, 0.0f)};
        return fit;
    }
    if (w > h) {
        // Landscape: the whole portrait view, as large as fits, centred.
        fit.Scale = std::min(w / reference.x, h / reference.y);
        float cw = reference.x * fit.Scale, ch = reference.y * fit.Scale;
        fit.Area = {(w - cw) / 2, (h - ch) / 2, cw, ch};
        return fit;
    }
    float m = Clamp01(match);
    fit.Scale = std::exp2(std::log2(w / reference.x) * (1 - m) + std::log2(h / reference.y) * m);
    fit.Area = {0, 0, w, h};
    return fit;
}

const Canvas* Canvas::DrawnOnTop(const SceneObject& o) {
    auto* canvas = o.GetComponent<Canvas>();
    return canvas && canvas->Enabled() && canvas->SortOrder > 0 ? canvas : nullptr;
}

void Canvas::SortOnTop(std::vector<SceneObject*>& objects) {
    std::stable_sort(objects.begin(), objects.end(), [](SceneObject* a, SceneObject* b) {
        return a->GetComponent<Canvas>()->SortOrder < b->GetComponent<Canvas>()->SortOrder;
    });
}

} // namespace engine
