#pragma once
// A line or block of text, centred in its rectangle unless aligned otherwise.
// The rectangle is the object's RectTransform's; without one, the anchors
// below as fractions of the enclosing canvas (or the screen; 0,0 lower left,
// 1,1 upper right). The renderer draws it with its font, or the default font.
// With richText on, colour and link tags (engine/render/RichText.h) are read,
// not shown; sizes and fitting measure the visible text.

#include "engine/core/Object.h"
#include "engine/ui/PointerTargets.h"
#include "engine/math/Math.h"
#include "engine/render/TextRenderer.h"

#include <memory>
#include <optional>
#include <string>

namespace engine {
class Image;
}

namespace engine {

class Font;

class Label : public Component {
public:
    std::string text;
    Color color{1, 1, 1, 1};
    /// The font's size as a fraction of the canvas (or screen) height; lines sit the
    /// font's own spacing apart (about 1.15 of this for the shipped fonts).
    float lineHeight = 0.03f;
    /// When set, the drawn alpha is multiplied by this image's alpha, so a
    /// group fades with its leader (a logo and its parts).
    Ref<Image> alphaSource;
    Vec2 anchorMin{0, 0};
    Vec2 anchorMax{1, 1};
    TextStyle::Alignment alignment = TextStyle::Alignment::Center;
    /// Breaks lines to keep within the rectangle's width.
    bool wrap = true;
    /// Shrinks the text until it fits the rectangle.
    bool bestFit = false;
    /// Empty: the default font.
    std::shared_ptr<Font> font;
    /// Takes part in pointer hit tests; off by default so text on a button
    /// lets the press through to the button's image.
    bool RaycastTarget = false;
    /// Reads colour and link tags in `text`.
    bool richText = true;

    float Alpha() const { return color.a; }
    void SetAlpha(float a) { color.a = Clamp01(a); }

    /// The rectangle in window pixels for a screen of this size.
    Rect PixelRect(float screenWidth, float screenHeight) const;
    /// The style the renderer draws with in a canvas (or screen) this high.
    TextStyle Style(float canvasHeight) const;
    /// Height in pixels of the text wrapped to the label's width (works
    /// headless); 0 when there is no font to measure with.
    float PreferredHeight(float screenWidth, float screenHeight) const;
    /// The font drawn with: the label's own, else the default (may be empty).
    std::shared_ptr<Font> EffectiveFont() const;
    /// The text as drawn in its rectangle for a screen of this size: the lines
    /// and the size best fit chose (no lines without a font).
    TextLayout Layout(float screenWidth, float screenHeight) const;

    /// The id of the link drawn under `screenPoint` (pixels, origin lower
    /// left); empty off every link.
    std::optional<std::string> LinkAt(Vec2 screenPoint, float screenWidth, float screenHeight) const;
    /// The same for a point in pixels from the label rectangle's lower-left corner.
    std::optional<std::string> LinkAtLocal(Vec2 local, float screenWidth, float screenHeight) const;

protected:
    // Enabled, it is one of the objects a hit test looks at.
    void OnEnable() override { _pointerSlot.Join(*this); }
    void OnDisable() override { _pointerSlot.Leave(); }

private:
    PointerTargets::Slot _pointerSlot;
};

} // namespace engine
