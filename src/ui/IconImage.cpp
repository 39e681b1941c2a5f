#include "ui/IconImage.h"

#include "data/DataStatic.h"
#include "engine/core/Log.h"
#include "engine/ui/Image.h"
#include "engine/ui/ImageAsset.h"
#include "ui/ImageResizer.h"

namespace tambrell {

void IconImage::SetIcon(Enum::Icon icon) {
    auto* image = Icon.Get();
    auto* data = DataStatic::GetInstance();
    if (image && data) {
        const auto& icons = data->IconSpriteData();
        auto it = icons.find(icon);
        auto picture = it == icons.end() ? nullptr : std::dynamic_pointer_cast<engine::ImageAsset>(it->second);
        if (picture && picture->Texture) image->Sprite = picture->Texture;
        else engine::Log::Warning("icon {} has no picture", Enum::Name(icon));
    }
    if (auto* resizer = Resizer.Get()) resizer->Resize();
}

void IconImage::SetIcon(Enum::Icon icon, float resize) {
    if (auto* resizer = Resizer.Get()) resizer->Multiplier = resize;
    SetIcon(icon);
}

} // namespace tambrell
