#include "engine/ui/UiLayout.h"

#include "engine/core/Object.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollView.h"

#include <algorithm>

namespace engine {
namespace {

template <class T> T* Enabled(const SceneObject& o) {
    for (auto* c : o.GetComponents<T>())
        if (c->Enabled()) return c;
    return nullptr;
}

Rect KeepAspect(Rect r, float aspect) {
    if (aspect <= 0 || r.width <= 0 || r.height <= 0) return r;
    if (r.width / r.height > aspect) {
        float w = r.height * aspect;
        r.x += (r.width - w) / 2;
        r.width = w;
    } else {
        float h = r.width / aspect;
        r.y += (r.height - h) / 2;
        r.height = h;
    }
    return r;
}

/// `r` grown by `scale` about the point at `pivot` (fractions of `r`).
Rect ScaledAbout(const Rect& r, Vec2 pivot, Vec2 scale) {
    float px = r.x + r.width * pivot.x, py = r.y + r.height * pivot.y;
    return {px - (px - r.x) * scale.x, py - (py - r.y) * scale.y, r.width * scale.x, r.height * scale.y};
}

} // namespace

UiFrame UiLayout::Screen(float w, float h) {
    UiFrame f;
    f.Area = f.Root = f.Base = {0, 0, w, h};
    return f;
}

Rect UiLayout::Anchored(const Rect& a, Vec2 min, Vec2 max) {
    return {a.x + min.x * a.width, a.y + min.y * a.height, (max.x - min.x) * a.width, (max.y - min.y) * a.height};
}

Rect UiLayout::Intersect(const Rect& a, const Rect& b) {
    float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    float x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
    return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

Rect UiLayout::ImageRect(const Image& image, const UiFrame& frame) {
    Rect r = image.Owner().GetComponent<RectTransform>() ? frame.Area
                                                         : Anchored(frame.Base, image.anchorMin, image.anchorMax);
    return KeepAspect(r, image.preserveAspect);
}

Rect UiLayout::LabelRect(const Label& label, const UiFrame& frame) {
    if (label.Owner().GetComponent<RectTransform>()) return frame.Area;
    return Anchored(frame.Base, label.anchorMin, label.anchorMax);
}

UiFrame UiLayout::Resolve(const SceneObject& o, const UiFrame& parent, float w, float h) {
    UiFrame f = parent;
    if (auto* canvas = Enabled<Canvas>(o)) {
        auto fit = canvas->FitTo(w, h);
        f.Area = f.Root = f.Base = fit.Area;
        f.Scale = fit.Scale;
        f.Zoom = 1;
    } else if (auto* rt = o.GetComponent<RectTransform>()) {
        f.Area = rt->Place(parent.Area, parent.Scale);
        Vec3 local = o.GetTransform().LocalScale;
        if (local.x != 1 || local.y != 1) {
            // A negative scale would turn the rectangle inside out: mirroring is not drawn.
            Vec2 scale{std::max(local.x, 0.0f), std::max(local.y, 0.0f)};
            f.Area = ScaledAbout(f.Area, rt->Pivot, scale);
            float mean = (scale.x + scale.y) / 2;
            f.Scale *= mean;
            f.Zoom *= mean;
        }
        if (auto* img = o.GetComponent<Image>()) f.Area = ImageRect(*img, f);
    } else if (auto* img = o.GetComponent<Image>()) {
        f.Area = ImageRect(*img, f);
    } else if (auto* label = o.GetComponent<Label>()) {
        f.Area = LabelRect(*label, f);
    }
    return f;
}

UiFrame UiLayout::ForChildren(const SceneObject& o, const UiFrame& own) {
    UiFrame f = own;
    if (o.GetComponent<RectTransform>() || Enabled<Canvas>(o)) f.Base = own.Area;
    if (!Enabled<ScrollView>(o)) return f;
    f.Clip = own.Clipped ? Intersect(own.Clip, own.Area) : own.Area;
    f.Clipped = true;
    return f;
}

UiFrame UiLayout::Of(const SceneObject& o, float w, float h) {
    if (!o.Parent()) return Resolve(o, Screen(w, h), w, h);
    const SceneObject& p = *o.Parent();
    return Resolve(o, ForChildren(p, Of(p, w, h)), w, h);
}

} // namespace engine
