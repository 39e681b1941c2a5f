#include "ui/ImageResizer.h"

#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"

namespace tambrell {

void ImageResizer::Resize(float multiplier) {
    if (!_lookedUp) {
        _image = Owner().GetComponent<engine::Image>();
        _lookedUp = true;
    }
    auto* image = _image.Get();
    auto* rect = Owner().GetComponent<engine::RectTransform>();
    if (!image || !image->Sprite || !rect) return;
    image->SetNativeSize();
    rect->SizeDelta *= multiplier;
}

} // namespace tambrell
