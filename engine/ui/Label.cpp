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
    Rect r = UiLayout::LabelRect(*this, frame);
    return TextRenderer::Measure(*f, text, s, {r.width, r.height}).y;
}

} // namespace engine

namespace engine {

TextLayout Label::Layout(float screenWidth, float screenHeight) const {
    auto f = EffectiveFont();
    if (!f) return {};
    UiFrame frame = UiLayout::Of(Owner(), screenWidth, screenHeight);
    Rect r = UiLayout::LabelRect(*this, frame);
    TextStyle s = Style(frame.Root.height);
    // The box the renderer lays out in.
    Vec2 box{s.Wrap || s.BestFit ? std::round(r.width) : 0, s.BestFit ? std::round(r.height) : 0};
    return TextRenderer::Layout(*f, text, s, box);
}

std::optional<std::string> Label::LinkAt(Vec2 screenPoint, float screenWidth, float screenHeight) const {
    auto f = EffectiveFont();
    if (!f || !richText) return std::nullopt;
    UiFrame frame = UiLayout::Of(Owner(), screenWidth, screenHeight);
    if (!frame.Visible(screenPoint)) return std::nullopt;
    return TextRenderer::LinkAt(*f, text, Style(frame.Root.height), UiLayout::LabelRect(*this, frame), screenPoint);
}

std::optional<std::string> Label::LinkAtLocal(Vec2 local, float screenWidth, float screenHeight) const {
    Rect r = PixelRect(screenWidth, screenHeight);
    return LinkAt({r.x + local.x, r.y + local.y}, screenWidth, screenHeight);
}

} // namespace engine
