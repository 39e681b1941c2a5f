#include "ui/LockedImage.h"

#include "engine/ui/Image.h"

namespace tambrell {

void LockedImage::SetLocked(bool isLocked) {
    if (auto* image = Image.Get()) image->Owner().SetActive(!isLocked);
    if (auto* lock = Locked.Get()) lock->SetActive(isLocked);
}

void LockedImage::SetImage(std::shared_ptr<engine::Texture> sprite) {
    if (auto* image = Image.Get()) image->Sprite = std::move(sprite);
}

} // namespace tambrell
