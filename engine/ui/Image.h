#pragma once
// A flat image on the screen: a coloured rectangle, rounded rectangle or
// ellipse placed by anchors in the screen's normalised space (0,0 lower left,
// 1,1 upper right). The full UI toolkit builds on this.

#include "engine/core/Object.h"
#include "engine/math/Math.h"

namespace engine {

class Image : public Component {
public:
    enum class Shape { Rectangle, Rounded, Ellipse };

    Color color{1, 1, 1, 1};
    Shape shape = Shape::Rectangle;
    /// Corner radius of Rounded, as a fraction of the shorter side (0..0.5).
    float cornerRadius = 0.15f;
    /// Lower-left and upper-right corners, normalised to the screen.
    /// When set, the drawn alpha is multiplied by this image's alpha, so a
    /// group fades with its leader (a logo and its parts).
    Ref<Image> alphaSource;
    Vec2 anchorMin{0, 0};
    Vec2 anchorMax{1, 1};
    /// Keeps the shape's aspect (width : height in pixels) inside the anchors,
    /// centred; 0 stretches to the anchors.
    float preserveAspect = 0;

    float Alpha() const { return color.a; }
    void SetAlpha(float a) { color.a = Clamp01(a); }

    /// The rectangle in window pixels for a window of this size.
    Rect PixelRect(float windowWidth, float windowHeight) const;
};

} // namespace engine
