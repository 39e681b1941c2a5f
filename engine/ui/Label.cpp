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
