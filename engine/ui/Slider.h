#pragma once
// A value from 0 to 1 set by pressing or dragging along the slider's width
// (or with the arrow keys while selected). The fill image fills
// horizontally to the value; the handle's anchors follow it.

#include "engine/ui/Selectable.h"
#include "engine/ui/UiEvent.h"

namespace engine {

class RectTransform;

class Slider : public Selectable, public DragHandler {
public:
    /// Arrow keys move the value by this much.
    static constexpr float KEY_STEP = 0.1f;

    Ref<Image> FillImage;
    Ref<RectTransform> Handle;
    UiEvent<float> OnValueChanged;
    /// A drag along the slider has ended (the player let go).
    UiEvent<> OnRelease;

    float Value() const { return _value; }
    /// Clamped to 0..1; listeners hear of a change.
    void SetValue(float value);
    void SetValueWithoutNotify(float value);

    void OnPointerDown(const PointerEvent& e) override;
    void OnPointerBeginDrag(const PointerEvent& e) override;
    void OnPointerDrag(const PointerEvent& e) override;
    void OnPointerEndDrag(const PointerEvent& e) override;

protected:
    void OnCreate() override;
    void OnUpdate() override;

private:
    void SetFromPointer(Vec2 p);
    void ShowValue();
    float _value = 0;
};

} // namespace engine
