#include "engine/ui/Selectable.h"

#include "engine/core/Engine.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"

namespace engine {

void Selectable::SetInteractable(bool on) {
    if (_interactable == on) return;
    _interactable = on;
    if (!on) {
        _pressed = false;
        if (IsSelected()) EventSystem::For(GetEngine()).SetSelected(nullptr);
    }
    ApplyState();
}

Selectable::State Selectable::CurrentState() const {
    if (!_interactable) return State::Disabled;
    if (_pressed) return State::Pressed;
    if (IsSelected()) return State::Selected;
    if (_hovered) return State::Highlighted;
    return State::Normal;
}


void Selectable::Select() {
    if (Usable()) EventSystem::For(GetEngine()).SetSelected(this);
}

Image* Selectable::Target() const { return TargetImage ? TargetImage.Get() : Owner().GetComponent<Image>(); }

void Selectable::ApplyState() {
    Image* target = Target();
    if (!target) return;
    switch (CurrentState()) {
    case State::Normal: target->Tint = Colors.Normal; break;
    case State::Highlighted: target->Tint = Colors.Highlighted; break;
    case State::Pressed: target->Tint = Colors.Pressed; break;
    case State::Selected: target->Tint = Colors.Selected; break;
    case State::Disabled: target->Tint = Colors.Disabled; break;
    }
}

void Selectable::OnCreate() { ApplyState(); }

void Selectable::OnEnable() {
    EventSystem::For(GetEngine());
    ApplyState();
}

void Selectable::OnDisable() {
    _pressed = _hovered = false;
    if (_selected)
        if (auto* es = EventSystem::Find(GetEngine())) es->SetSelected(nullptr);
    ApplyState();
}

void Selectable::OnPointerDown(const PointerEvent&) {
    if (!Usable()) return;
    _pressed = true;
    ApplyState();
}

void Selectable::OnPointerUp(const PointerEvent&) {
    _pressed = false;
    ApplyState();
}

void Selectable::OnPointerEnter(const PointerEvent&) {
    _hovered = true;
    ApplyState();
}

void Selectable::OnPointerExit(const PointerEvent&) {
    _hovered = false;
    ApplyState();
}

void Selectable::Selected() {
    _selected = true;
    ApplyState();
    OnSelected();
}

void Selectable::Deselected() {
    _selected = false;
    ApplyState();
    OnDeselected();
}

} // namespace engine
