#pragma once
// The base of controls a player presses or selects: it tracks hover, press,
// selection and whether it is interactable, and shows the state by tinting
// its target image. The event system selects a control when it is pressed;
// keyboard and pad navigation select through EventSystem::SetSelected.

#include "engine/core/Object.h"
#include "engine/ui/PointerEvents.h"

namespace engine {

class Image;

class Selectable : public Component, public PointerDownHandler, public PointerUpHandler, public PointerEnterHandler {
public:
    enum class State { Normal, Highlighted, Pressed, Selected, Disabled };

    struct StateTints {
        Color Normal{1, 1, 1, 1};
        Color Highlighted{0.96f, 0.96f, 0.96f, 1};
        Color Pressed{0.78f, 0.78f, 0.78f, 1};
        Color Selected{0.96f, 0.96f, 0.96f, 1};
        Color Disabled{0.78f, 0.78f, 0.78f, 0.5f};
    };

    /// Tinted by the state; empty: the Image on this object.
    Ref<Image> TargetImage;
    StateTints Colors;

    bool Interactable() const { return _interactable; }
    void SetInteractable(bool on);
    State CurrentState() const;
    bool IsSelected() const { return _selected; }
    bool IsPressed() const { return _pressed; }
    /// Makes this the event system's selection.
    void Select();

    void OnPointerDown(const PointerEvent& e) override;
    void OnPointerUp(const PointerEvent& e) override;
    void OnPointerEnter(const PointerEvent& e) override;
    void OnPointerExit(const PointerEvent& e) override;

protected:
    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;
    /// Called by the event system as the selection changes.
    virtual void OnSelected() {}
    virtual void OnDeselected() {}
    void ApplyState();
    /// Can take input now: active, enabled and interactable.
    bool Usable() const { return IsActiveAndEnabled() && _interactable; }

private:
    friend class EventSystem;
    void Selected();
    void Deselected();
    Image* Target() const;

    bool _interactable = true;
    bool _pressed = false;
    bool _hovered = false;
    /// Kept by the event system as the selection changes.
    bool _selected = false;
};

} // namespace engine
