#include "ui/SliderBarUnit.h"

#include "engine/ui/Toggle.h"

namespace tambrell {

void SliderBarUnit::Set(bool isActive) {
    _isActive = isActive;
    if (auto* toggle = Unit.Get()) toggle->SetIsOnWithoutNotify(isActive);
}

} // namespace tambrell
