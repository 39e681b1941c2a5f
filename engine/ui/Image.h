#pragma once
// An image on the screen: a colour or a sprite (a texture), drawn as a
// rectangle, rounded rectangle or ellipse, optionally filled only in part
// (horizontally from the left, or radially from the top, clockwise).
//
// Placement: with a RectTransform on the object, its rectangle; without one,
// the anchors below as fractions of the enclosing canvas (or the screen; 0,0
// lower left, 1,1 upper right). See UiLayout.

#include "engine/core/Object.h"
#include "engine/ui/PointerTargets.h"
#include "engine/math/Math.h"

#include <memory>

namespace engine {

class Texture;

class Image : public Component {
public:
    enum class Shape { Rectangle, Rounded, Ellipse };
    enum class FillMethod { None, Horizontal, Radial360 };

    Color color{1, 1, 1, 1};
    Shape shape = Shape::Rectangle;
    /// Corner radius of Rounded, as a fraction of the shorter side (0..0.5).
    float cornerRadius = 0.15f;
    /// When set, the drawn alpha is multiplied by this image's alpha, so a
    /// group fades with its leader (a logo and its parts).
    Ref<Image> alphaSource;
    /// Lower-left and upper-right corners, normalised to the canvas (used
    /// only when the object has no RectTransform).
    Vec2 anchorMin{0, 0};
    Vec2 anchorMax{1, 1};
    /// Keeps the shape's aspect (width : height in pixels) inside its
    /// rectangle, centred; 0 stretches.
    float preserveAspect = 0;

    /// Drawn tinted by `color`; empty draws the colour alone.
    std::shared_ptr<Texture> Sprite;
    /// Multiplies `color`; selectable controls show their state with it.
    Color Tint{1, 1, 1, 1};
    FillMethod Fill = FillMethod::None;
    /// 0..1: how much of the shape the fill shows.
    float FillAmount = 1;
    /// Thickness of a ring drawn along the shape's edge, as a fraction of its
    /// shorter side; 0 fills the whole shape. Focus highlights use it so the
    /// control they surround stays visible.
    float Outline = 0;
    /// Takes part in pointer hit tests (and so blocks what lies beneath).
    bool RaycastTarget = true;

    float Alpha() const { return color.a; }
    void SetAlpha(float a) { color.a = Clamp01(a); }
    /// The colour drawn: colour x tint, alpha x the alpha source's.
    Color DrawColor() const;

    /// Sizes the object's RectTransform to the sprite's pixels (as reference
    /// units), its anchors brought together at AnchorMin; does nothing
    /// without a sprite or a RectTransform.
    void SetNativeSize();

    /// The rectangle in window pixels for a window of this size.
    Rect PixelRect(float windowWidth, float windowHeight) const;

protected:
    // Enabled, it is one of the objects a hit test looks at.
    void OnEnable() override { _pointerSlot.Join(*this); }
    void OnDisable() override { _pointerSlot.Leave(); }

private:
    PointerTargets::Slot _pointerSlot;
};

} // namespace engine
