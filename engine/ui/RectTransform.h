#pragma once
// A rectangle laid out inside its parent's rectangle: anchors (fractions of
// the parent), a pivot (fraction of its own size), a position of the pivot
// from the anchors' reference point and a size added to the anchors' span,
// both in reference units of the canvas. The default fills the parent.
//
// Objects without one take their rectangle from their Image or Label anchors
// (see UiLayout), or pass their parent's rectangle through.

#include "engine/core/Object.h"
#include "engine/math/Math.h"

namespace engine {

class RectTransform : public Component {
public:
    Vec2 AnchorMin{0, 0};
    Vec2 AnchorMax{1, 1};
    Vec2 Pivot{0.5f, 0.5f};
    Vec2 AnchoredPosition{0, 0};
    Vec2 SizeDelta{0, 0};

    /// Anchors together at `anchor` with a fixed size (reference units).
    void SetFixed(Vec2 anchor, Vec2 size, Vec2 position = {0, 0});
    void SetStretch(Vec2 min = {0, 0}, Vec2 max = {1, 1});

    /// The rectangle inside `parent` (pixels) at `scale` pixels per unit.
    Rect Place(const Rect& parent, float scale) const;
    /// Where it lies on the engine's screen now.
    Rect ScreenRect() const;
};

} // namespace engine
