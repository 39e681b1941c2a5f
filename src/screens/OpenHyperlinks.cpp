/*
 * Turns a click into an opened link: the click's screen position is matched against the label's
 * links at the current screen size, and a hit goes to LinkOpener.
 */
#include "screens/OpenHyperlinks.h"

#include "core/LinkOpener.h"
#include "engine/core/Engine.h"
#include "engine/ui/Label.h"

namespace tambrell {

std::optional<std::string> OpenHyperlinks::LinkAt(engine::Vec2 screenPoint) const {
    auto* label = Text.Get();
    if (!label) return std::nullopt;
    auto& e = GetEngine();
    return label->LinkAt(screenPoint, static_cast<float>(e.ScreenWidth()), static_cast<float>(e.ScreenHeight()));
}

void OpenHyperlinks::OnPointerClick(const engine::PointerEvent& e) {
    auto link = LinkAt(e.Position);
    if (!link) return;
    LinkOpener::Open(*link);
}

} // namespace tambrell
