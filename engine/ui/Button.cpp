#include "engine/ui/Button.h"

namespace engine {

void Button::OnPointerClick(const PointerEvent&) { Press(); }

void Button::Press() {
    if (!Usable()) return;
    OnClick.Invoke();
}

} // namespace engine
