#include "engine/ui/UiBuilder.h"

#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/RectTransform.h"

namespace engine::ui {

UiBuilder UiBuilder::Node(const std::string& name) {
    auto& o = _object->CreateChild(name);
    o.AddComponent<RectTransform>();
    return UiBuilder(o);
}

UiBuilder UiBuilder::Panel(const std::string& name) {
    UiBuilder b = Node(name);
    b.Object().AddComponent<engine::Image>();
    return b;
}

UiBuilder UiBuilder::Text(const std::string& name, const std::string& text) {
    UiBuilder b = Node(name);
    b.Object().AddComponent<engine::Label>().text = text;
    return b;
}

UiBuilder UiBuilder::Button(const std::string& name, const std::string& text, std::function<void()> onClick) {
    UiBuilder b = Panel(name).Rounded(0.3f);
    auto& button = b.Object().AddComponent<engine::Button>();
    if (onClick) button.OnClick.AddListener(std::move(onClick));
    b.Text("Text", text);
    return b;
}

RectTransform& UiBuilder::Rect() const {
    auto* rt = _object->GetComponent<RectTransform>();
    return rt ? *rt : _object->AddComponent<RectTransform>();
}

engine::Image* UiBuilder::GetImage() const { return _object->GetComponent<engine::Image>(); }
engine::Label* UiBuilder::GetLabel() const { return _object->GetComponent<engine::Label>(); }
engine::Button* UiBuilder::GetButton() const { return _object->GetComponent<engine::Button>(); }

UiBuilder& UiBuilder::Anchors(Vec2 min, Vec2 max) {
    Rect().SetStretch(min, max);
    return *this;
}

UiBuilder& UiBuilder::Fixed(Vec2 anchor, Vec2 size, Vec2 position) {
    Rect().SetFixed(anchor, size, position);
    return *this;
}

UiBuilder& UiBuilder::Pivot(Vec2 pivot) {
    Rect().Pivot = pivot;
    return *this;
}

UiBuilder& UiBuilder::Position(Vec2 p) {
    Rect().AnchoredPosition = p;
    return *this;
}

UiBuilder& UiBuilder::Size(Vec2 s) {
    Rect().SizeDelta = s;
    return *this;
}

UiBuilder& UiBuilder::Inset(float inset) {
    Rect().SizeDelta = {-2 * inset, -2 * inset};
    return *this;
}

UiBuilder& UiBuilder::Color(engine::Color color) {
    if (auto* img = GetImage()) img->color = color;
    else if (auto* label = GetLabel()) label->color = color;
    return *this;
}

UiBuilder& UiBuilder::Rounded(float radius) {
    if (auto* img = GetImage()) {
        img->shape = engine::Image::Shape::Rounded;
        img->cornerRadius = radius;
    }
    return *this;
}

UiBuilder& UiBuilder::Ellipse() {
    if (auto* img = GetImage()) img->shape = engine::Image::Shape::Ellipse;
    return *this;
}

UiBuilder& UiBuilder::LineHeight(float h) {
    if (auto* label = GetLabel()) label->lineHeight = h;
    return *this;
}

UiBuilder& UiBuilder::Raycast(bool on) {
    if (auto* img = GetImage()) img->RaycastTarget = on;
    if (auto* label = GetLabel()) label->RaycastTarget = on;
    return *this;
}

UiBuilder& UiBuilder::Active(bool on) {
    _object->SetActive(on);
    return *this;
}

UiBuilder& UiBuilder::Child(const std::function<void(UiBuilder)>& block) {
    block(UiBuilder(*_object));
    return *this;
}

} // namespace engine::ui
