#include "engine/ui/Label.h"

#include "engine/render/Font.h"

#include <cmath>

namespace engine {

Rect Label::PixelRect(float w, float h) const {
    return {anchorMin.x * w, anchorMin.y * h, (anchorMax.x - anchorMin.x) * w, (anchorMax.y - anchorMin.y) * h};
}

TextStyle Label::Style(float screenHeight) const {
    TextStyle s;
    s.PixelSize = std::max(1, static_cast<int>(std::lround(lineHeight * screenHeight)));
    s.Align = alignment;
    s.Wrap = wrap;
    s.BestFit = bestFit;
    return s;
}

std::shared_ptr<Font> Label::EffectiveFont() const { return font ? font : Font::Default(); }

float Label::PreferredHeight(float screenWidth, float screenHeight) const {
    auto f = EffectiveFont();
    if (!f) return 0;
    TextStyle s = Style(screenHeight);
    s.BestFit = false;
    Rect r = PixelRect(screenWidth, screenHeight);
    return TextRenderer::Measure(*f, text, s, {r.width, r.height}).y;
}

} // namespace engine
