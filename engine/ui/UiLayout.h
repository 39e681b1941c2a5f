#pragma once
// Where UI objects lie on the screen. An object's rectangle is, in order:
//   - a Canvas's fitted area (the root of a layout),
//   - its RectTransform placed in the parent's rectangle,
//   - else its Image's (or Label's) anchors, as fractions of the nearest
//     ancestor with a RectTransform, else of the enclosing canvas (or of the
//     screen without one): objects of plain hierarchies (a logo and its
//     parts) all place themselves in one space,
//   - else its parent's rectangle.
// An Image with preserveAspect keeps its aspect inside that rectangle. A
// scroll view clips what lies below it to its own rectangle. An object with
// a RectTransform grows or shrinks by its transform's local scale (x, y)
// about its pivot, and its children and texts with it, so a scale animation
// shows; its rotation is not drawn.

#include "engine/math/Math.h"

namespace engine {

class SceneObject;
class Image;
class Label;

struct UiFrame {
    /// This object's rectangle, screen pixels with the origin at the lower left.
    Rect Area;
    /// The enclosing canvas's area (the screen without a canvas).
    Rect Root;
    /// What anchors without a RectTransform are fractions of.
    Rect Base;
    /// Screen pixels per reference unit.
    float Scale = 1;
    /// The local scales of this object and its ancestors multiplied: how
    /// much larger than laid out its texts are drawn.
    float Zoom = 1;
    /// What is visible of it: set below a scroll view.
    Rect Clip;
    bool Clipped = false;

    bool Visible(Vec2 p) const { return !Clipped || Clip.Contains(p); }
};

class UiLayout {
public:
    /// The frame of the screen itself (the parent of root objects).
    static UiFrame Screen(float width, float height);
    /// The frame of `o` given the frame its parent hands down.
    static UiFrame Resolve(const SceneObject& o, const UiFrame& parent, float width, float height);
    /// The frame `o` hands down to its children (adds its clipping).
    static UiFrame ForChildren(const SceneObject& o, const UiFrame& own);
    /// The frame of `o`, resolved from its root.
    static UiFrame Of(const SceneObject& o, float width, float height);

    static Rect ImageRect(const Image& image, const UiFrame& frame);
    static Rect LabelRect(const Label& label, const UiFrame& frame);

    static Rect Intersect(const Rect& a, const Rect& b);
    /// Fractions of `area` as a rectangle.
    static Rect Anchored(const Rect& area, Vec2 min, Vec2 max);
};

} // namespace engine
