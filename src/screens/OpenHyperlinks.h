#pragma once
// Makes the links inside a rich-text label open: a click on a link's text
// opens its id as a URL (through the checked link opener); a click beside
// every link opens nothing. Keys reach the links through LinkFocus.

#include "engine/core/Object.h"
#include "engine/ui/PointerEvents.h"

#include <optional>
#include <string>

namespace engine {
class Label;
}

namespace tambrell {

class OpenHyperlinks : public engine::Component, public engine::PointerClickHandler {
public:
    /// The label with link markup (it must take the pointer: RaycastTarget).
    engine::Ref<engine::Label> Text;

    void OnPointerClick(const engine::PointerEvent& e) override;
    /// The link under a screen point, if any.
    std::optional<std::string> LinkAt(engine::Vec2 screenPoint) const;
};

} // namespace tambrell
