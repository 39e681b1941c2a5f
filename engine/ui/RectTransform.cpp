#include "engine/ui/RectTransform.h"

#include "engine/core/Engine.h"
#include "engine/ui/UiLayout.h"

namespace engine {

void RectTransform::SetFixed(Vec2 anchor, Vec2 size, Vec2 position) {
    AnchorMin = AnchorMax = anchor;
    SizeDelta = size;
    AnchoredPosition = position;
}

void RectTransform::SetStretch(Vec2 min, Vec2 max) {
    AnchorMin = min;
    AnchorMax = max;
    SizeDelta = {0, 0};
    AnchoredPosition = {0, 0};
}

Rect RectTransform::Place(const Rect& parent, float scale) const {
    Vec2 origin{parent.x, parent.y}, size{parent.width, parent.height};
    Vec2 lo = origin + AnchorMin * size;
    Vec2 hi = origin + AnchorMax * size;
    Vec2 own = (hi - lo) + SizeDelta * scale;
    Vec2 pivotAt = lo + (hi - lo) * Pivot + AnchoredPosition * scale;
    Vec2 corner = pivotAt - own * Pivot;
    return {corner.x, corner.y, own.x, own.y};
}

Rect RectTransform::ScreenRect() const {
    auto& e = GetEngine();
    return UiLayout::Of(Owner(), static_cast<float>(e.ScreenWidth()), static_cast<float>(e.ScreenHeight())).Area;
}

} // namespace engine
