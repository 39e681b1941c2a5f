#pragma once
// A short fluent way to build layouts in code. Each call that makes an object
// (Panel, Text, Button, ...) returns a builder for the new object; setters
// return the same builder; Child runs a block for nested content and returns
// to the object it was called on.
//
//   auto dialog = ui::Build(canvas)
//       .Panel("Box").Anchors({0.1f, 0.35f}, {0.9f, 0.65f}).Color(palette::Panel).Rounded(0.08f)
//       .Child([](ui::UiBuilder b) {
//           b.Text("Title", "Paused").Anchors({0.05f, 0.7f}, {0.95f, 0.95f}).LineHeight(0.03f);
//           b.Button("Resume", "Resume", [] { Resume(); }).Fixed({0.5f, 0.2f}, {400, 120});
//       });
//   dialog.Object();  // the "Box" object
//
// Everything made has a RectTransform (filling its parent until told
// otherwise), so positions and sizes are in the canvas's reference units.

#include "engine/core/Object.h"
#include "engine/math/Math.h"
#include "engine/ui/RectTransform.h"

#include <functional>
#include <string>

namespace engine {
class Button;
class Image;
class Label;
} // namespace engine

namespace engine::ui {

class UiBuilder {
public:
    explicit UiBuilder(SceneObject& object) : _object(&object) {}

    // --- new objects under this one ---
    /// An object with a RectTransform only.
    UiBuilder Node(const std::string& name);
    /// An object with an Image (white rectangle until coloured).
    UiBuilder Panel(const std::string& name);
    UiBuilder Text(const std::string& name, const std::string& text);
    /// A rounded Image with a Button and a label child "Text" filling it.
    UiBuilder Button(const std::string& name, const std::string& text, std::function<void()> onClick = {});

    // --- placement (reference units) ---
    UiBuilder& Anchors(Vec2 min, Vec2 max);
    UiBuilder& Fixed(Vec2 anchor, Vec2 size, Vec2 position = {0, 0});
    UiBuilder& Pivot(Vec2 pivot);
    UiBuilder& Position(Vec2 anchoredPosition);
    UiBuilder& Size(Vec2 sizeDelta);
    /// Shrinks a stretched rectangle by `inset` reference units on each side.
    UiBuilder& Inset(float inset);

    // --- looks (of the Image, or the Label, on this object) ---
    UiBuilder& Color(engine::Color color);
    UiBuilder& Rounded(float cornerRadius);
    UiBuilder& Ellipse();
    UiBuilder& LineHeight(float fractionOfCanvasHeight);
    UiBuilder& Raycast(bool on);
    UiBuilder& Active(bool on);

    /// Runs `block` with a builder for this object; returns this builder.
    UiBuilder& Child(const std::function<void(UiBuilder)>& block);

    SceneObject& Object() const { return *_object; }
    RectTransform& Rect() const;
    engine::Image* GetImage() const;
    engine::Label* GetLabel() const;
    engine::Button* GetButton() const;

private:
    SceneObject* _object;
};

inline UiBuilder Build(SceneObject& parent) { return UiBuilder(parent); }

} // namespace engine::ui
