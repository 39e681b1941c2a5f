#include "engine/ui/Image.h"

#include "engine/render/Texture.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiLayout.h"

namespace engine {

Color Image::DrawColor() const {
    Color c{color.r * Tint.r, color.g * Tint.g, color.b * Tint.b, color.a * Tint.a};
    if (auto* source = alphaSource.Get()) c.a *= source->color.a;
    return c;
}

void Image::SetNativeSize() {
    auto* rt = Owner().GetComponent<RectTransform>();
    if (!Sprite || !rt) return;
    rt->SizeDelta = Vec2{static_cast<float>(Sprite->Width()), static_cast<float>(Sprite->Height())};
    rt->AnchorMax = rt->AnchorMin;
}

Rect Image::PixelRect(float w, float h) const { return UiLayout::ImageRect(*this, UiLayout::Of(Owner(), w, h)); }

} // namespace engine
