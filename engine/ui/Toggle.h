#pragma once
// An on/off control: a click flips it; its graphic (a check mark, a knob)
// shows while it is on.

#include "engine/ui/Selectable.h"
#include "engine/ui/UiEvent.h"

namespace engine {

class Toggle : public Selectable, public PointerClickHandler {
public:
    /// Enabled while on.
    Ref<Image> Graphic;
    UiEvent<bool> OnValueChanged;

    bool IsOn() const { return _isOn; }
    void SetIsOn(bool on);
    void SetIsOnWithoutNotify(bool on);

    void OnPointerClick(const PointerEvent& e) override;

protected:
    void OnCreate() override;

private:
    void ShowGraphic();
    bool _isOn = false;
};

} // namespace engine
