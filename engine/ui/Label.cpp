#include "engine/ui/Label.h"

#include "engine/render/Font.h"
#include "engine/ui/UiLayout.h"

#include <cmath>

namespace engine {

Rect Label::PixelRect(float w, float h) const { return UiLayout::LabelRect(*this, UiLayout::Of(Owner(), w, h)); }

TextStyle Label::Style(float canvasHeight) const {
    TextStyle s;
    s.PixelSize = std::max(1, static_cast<int>(std::lround(lineHeight * canvasHeight)));
    s.Align = alignment;
    s.Wrap = wrap;
    s.BestFit = bestFit;
    s.RichText = richText;
    return s;
}

std::shared_ptr<Font> Label::EffectiveFont() const { return font ? font : Font::Default(); }

float Label::PreferredHeight(float screenWidth, float screenHeight) const {
    auto f = EffectiveFont();
    if (!f) return 0;
    UiFrame frame = UiLayout::Of(Owner(), screenWidth, screenHeight);
    TextStyle s = Style(frame.Root.height);
    s.BestFit = false;
    // Laid out at its own size and drawn zoomed with its panel (see TextRenderer::Draw).
    Rect r = TextRenderer::Unzoomed(UiLayout::LabelRect(*this, frame), frame.Zoom);
    return TextRenderer::Measure(*f, text, s, {r.width, r.height}).y * frame.Zoom;
}

} // namespace engine

namespace engine {

TextLayout Label::Layout(float screenWidth, float screenHeight) const {
    auto f = EffectiveFont();
    if (!f) return {};
    UiFrame frame = UiLayout::Of(Owner(), screenWidth, screenHeight);
    Rect r = TextRenderer::Unzoomed(UiLayout::LabelRect(*this, frame), frame.Zoom);
    TextStyle s = Style(frame.Root.height);
    // The box the renderer lays out in (at the label's own size when zoomed).
    Vec2 box{s.Wrap || s.BestFit ? std::round(r.width) : 0, s.BestFit ? std::round(r.height) : 0};
    return TextRenderer::Layout(*f, text, s, box);
}

std::optional<std::string> Label::LinkAt(Vec2 screenPoint, float screenWidth, float screenHeight) const {
    auto f = EffectiveFont();
    if (!f || !richText) return std::nullopt;
    UiFrame frame = UiLayout::Of(Owner(), screenWidth, screenHeight);
    if (!frame.Visible(screenPoint)) return std::nullopt;
    Rect drawn = UiLayout::LabelRect(*this, frame);
    Rect laid = TextRenderer::Unzoomed(drawn, frame.Zoom);
    // The point as it lies on the text laid out at its own size.
    Vec2 centre{drawn.x + drawn.width / 2, drawn.y + drawn.height / 2};
    Vec2 point = frame.Zoom > 0 ? centre + (screenPoint - centre) / frame.Zoom : screenPoint;
    return TextRenderer::LinkAt(*f, text, Style(frame.Root.height), laid, point);
}

std::optional<std::string> Label::LinkAtLocal(Vec2 local, float screenWidth, float screenHeight) const {
    Rect r = PixelRect(screenWidth, screenHeight);
    return LinkAt({r.x + local.x, r.y + local.y}, screenWidth, screenHeight);
}

} // namespace engine
