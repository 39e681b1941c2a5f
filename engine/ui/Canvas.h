#pragma once
// The root of a UI layout: a portrait reference resolution that scales to the
// screen. On a portrait screen the canvas covers the whole screen and its
// scale blends the width and height ratios by Match (0 width, 1 height). On a
// landscape screen (TV mode) the portrait view is fitted whole, centred, with
// bars at the sides. Works headless from the configured screen size.
//
// Everything below a canvas lays out in its rectangle; RectTransform positions
// and sizes are in reference units, multiplied by Scale.

#include "engine/core/Object.h"
#include "engine/math/Math.h"

#include <vector>

namespace engine {

class Canvas : public Component {
public:
    static constexpr Vec2 PORTRAIT_REFERENCE{1080, 1920};

    Vec2 ReferenceResolution = PORTRAIT_REFERENCE;
    /// 0 matches the width, 1 the height, between blends the two (in log space).
    float Match = 0.5f;
    /// Above 0: drawn, and hit by the pointer, above the UI of every scene,
    /// wherever the canvas sits (the popups live in the persistent scene but
    /// cover the active one); several such canvases go in rising order.
    int SortOrder = 0;

    /// The canvas on `o` when it is one drawn above the scenes, else null.
    static const Canvas* DrawnOnTop(const SceneObject& o);
    /// Orders on-top canvas objects for drawing (stable, rising SortOrder).
    static void SortOnTop(std::vector<SceneObject*>& objects);

    struct Fit {
        /// The canvas in screen pixels (lower-left origin).
        Rect Area;
        /// Screen pixels per reference unit.
        float Scale = 1;
    };
    /// Where this canvas lies on a screen of this size.
    Fit FitTo(float screenWidth, float screenHeight) const;
    static Fit FitTo(Vec2 reference, float match, float screenWidth, float screenHeight);
};

} // namespace engine
