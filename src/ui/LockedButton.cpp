#include "ui/LockedButton.h"

#include "engine/ui/Button.h"

namespace tambrell {

void LockedButton::SetLocked(bool isLocked) {
    LockedImage::SetLocked(isLocked);
    if (auto* button = Button.Get()) button->SetInteractable(!isLocked);
}

} // namespace tambrell
