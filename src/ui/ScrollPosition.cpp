#include "ui/ScrollPosition.h"

#include "engine/core/Engine.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/UiLayout.h"

namespace tambrell {
namespace {

struct Span {
    float ViewStart, ContentStart, Room, Scale;
};

// axis 0: x, 1: y, in screen pixels.
bool Measure(const engine::ScrollView& view, int axis, Span& out) {
    auto* content = view.Content.Get();
    if (!content) return false;
    auto& e = view.GetEngine();
    float w = static_cast<float>(e.ScreenWidth()), h = static_cast<float>(e.ScreenHeight());
    auto own = engine::UiLayout::Of(view.Owner(), w, h);
    auto inner = engine::UiLayout::Of(content->Owner(), w, h).Area;
    const auto& area = own.Area;
    out.ViewStart = axis == 0 ? area.x : area.y;
    out.ContentStart = axis == 0 ? inner.x : inner.y;
    out.Room = axis == 0 ? inner.width - area.width : inner.height - area.height;
    out.Scale = own.Scale > 0 ? own.Scale : 1;
    return out.Room > 0;
}

float Read(const engine::ScrollView& view, int axis) {
    Span s{};
    if (!Measure(view, axis, s)) return 0;
    return (s.ViewStart - s.ContentStart) / s.Room;
}

void Write(engine::ScrollView& view, int axis, float position) {
    Span s{};
    if (!Measure(view, axis, s)) return;
    float wanted = s.ViewStart - position * s.Room;
    float move = (wanted - s.ContentStart) / s.Scale;
    auto& anchored = view.Content->AnchoredPosition;
    (axis == 0 ? anchored.x : anchored.y) += move;
}

} // namespace

float ScrollPosition::Horizontal(const engine::ScrollView& view) { return Read(view, 0); }
float ScrollPosition::Vertical(const engine::ScrollView& view) { return Read(view, 1); }
void ScrollPosition::SetHorizontal(engine::ScrollView& view, float position) { Write(view, 0, position); }
void ScrollPosition::SetVertical(engine::ScrollView& view, float position) { Write(view, 1, position); }

} // namespace tambrell
