#pragma once
// The back action of a panel: Escape (or the pad's back button) fires it unless a popup is open,
// opening or closing (Escape then belongs to the popup).

#include "engine/core/Engine.h"
#include "engine/ui/UiEvent.h"
#include "ui/NavigationKeys.h"
#include "ui/PopupGate.h"

namespace tambrell {

class EscapeAction : public engine::Component {
public:
    engine::UiEvent<> Events;

protected:
    void OnUpdate() override {
        if (NavigationKeys::BackDown(GetEngine().GetInput()) && !PopupBlocksInput()) Events.Invoke();
    }
};

} // namespace tambrell
