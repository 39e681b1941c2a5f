#pragma once
// A control that does something when clicked: pressed and released on it,
// while interactable.

#include "engine/ui/Selectable.h"
#include "engine/ui/UiEvent.h"

namespace engine {

class Button : public Selectable, public PointerClickHandler {
public:
    UiEvent<> OnClick;

    void OnPointerClick(const PointerEvent& e) override;
    /// Clicks from code (keyboard submit, tests); ignored when not usable.
    void Press();
};

} // namespace engine
