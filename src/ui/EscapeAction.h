#pragma once
// The back action of a panel: Escape fires it unless a popup is open,
// opening or closing (Escape then belongs to the popup).

#include "engine/core/Engine.h"
#include "engine/ui/UiEvent.h"
#include "ui/PopupGate.h"

namespace tambrell {

class EscapeAction : public engine::Component {
public:
    engine::UiEvent<> Events;

protected:
    void OnUpdate() override {
        if (GetEngine().GetInput().GetKeyDown(engine::Key::Escape) && !PopupBlocksInput()) Events.Invoke();
    }
};

} // namespace tambrell
