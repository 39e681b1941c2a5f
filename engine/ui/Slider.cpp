#include "engine/ui/Slider.h"

#include "engine/core/Engine.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiLayout.h"

namespace engine {

void Slider::SetValue(float value) {
    float before = _value;
    SetValueWithoutNotify(value);
    if (_value != before) OnValueChanged.Invoke(_value);
}

void Slider::SetValueWithoutNotify(float value) {
    _value = Clamp01(value);
    ShowValue();
}

void Slider::ShowValue() {
    if (auto* fill = FillImage.Get()) {
        fill->Fill = Image::FillMethod::Horizontal;
        fill->FillAmount = _value;
    }
    if (auto* handle = Handle.Get()) handle->AnchorMin.x = handle->AnchorMax.x = _value;
}

void Slider::SetFromPointer(Vec2 p) {
    auto& e = GetEngine();
    Rect r = UiLayout::Of(Owner(), static_cast<float>(e.ScreenWidth()), static_cast<float>(e.ScreenHeight())).Area;
    if (r.width <= 0) return;
    SetValue((p.x - r.x) / r.width);
}

void Slider::OnPointerDown(const PointerEvent& e) {
    Selectable::OnPointerDown(e);
    if (Usable()) SetFromPointer(e.Position);
}

void Slider::OnPointerBeginDrag(const PointerEvent& e) {
    if (Usable()) SetFromPointer(e.Position);
}

void Slider::OnPointerDrag(const PointerEvent& e) {
    if (Usable()) SetFromPointer(e.Position);
}

void Slider::OnPointerEndDrag(const PointerEvent&) { OnRelease.Invoke(); }

void Slider::OnCreate() {
    Selectable::OnCreate();
    ShowValue();
}

void Slider::OnUpdate() {
    if (!Usable() || !IsSelected()) return;
    auto& input = GetEngine().GetInput();
    if (input.GetKeyDown(Key::Left)) SetValue(_value - KEY_STEP);
    if (input.GetKeyDown(Key::Right)) SetValue(_value + KEY_STEP);
}

} // namespace engine
