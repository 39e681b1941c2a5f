#include "engine/ui/ScrollView.h"

#include "engine/core/Engine.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiLayout.h"

#include <cmath>

namespace engine {
namespace {

/// Below this (reference units per second) gliding stops.
constexpr float MIN_SPEED = 1;

} // namespace

float ScrollView::Scale() const {
    auto& e = GetEngine();
    float s = UiLayout::Of(Owner(), static_cast<float>(e.ScreenWidth()), static_cast<float>(e.ScreenHeight())).Scale;
    return s > 0 ? s : 1;
}

Vec2 ScrollView::OutOfBounds() const {
    auto* content = Content.Get();
    if (!content) return {0, 0};
    auto& e = GetEngine();
    float w = static_cast<float>(e.ScreenWidth()), h = static_cast<float>(e.ScreenHeight());
    Rect view = UiLayout::Of(Owner(), w, h).Area;
    Rect c = UiLayout::Of(content->Owner(), w, h).Area;
    Vec2 move{0, 0};
    if (c.width <= view.width) move.x = view.x - c.x;
    else if (c.x > view.x) move.x = view.x - c.x;
    else if (c.x + c.width < view.x + view.width) move.x = view.x + view.width - (c.x + c.width);
    float viewTop = view.y + view.height, top = c.y + c.height;
    if (c.height <= view.height) move.y = viewTop - top;
    else if (top < viewTop) move.y = viewTop - top;
    else if (c.y > view.y) move.y = view.y - c.y;
    return move * Axes();
}

void ScrollView::Clamp() {
    auto* content = Content.Get();
    if (!content || Bounds != Limit::Clamped) return;
    Vec2 move = OutOfBounds();
    if (move == Vec2{0, 0}) return;
    content->AnchoredPosition += move / Scale();
    if (move.x != 0) _velocity.x = 0;
    if (move.y != 0) _velocity.y = 0;
}

void ScrollView::OnEnable() { EventSystem::For(GetEngine()); }

void ScrollView::OnPointerDown(const PointerEvent&) { StopMovement(); }

void ScrollView::OnPointerBeginDrag(const PointerEvent& e) {
    auto* content = Content.Get();
    if (!content) return;
    _dragging = true;
    _velocity = {0, 0};
    _dragStartContent = _lastPosition = content->AnchoredPosition;
    _dragStartPointer = e.PressPosition;
    OnDragBegin.Invoke(e);
}

void ScrollView::OnPointerDrag(const PointerEvent& e) {
    auto* content = Content.Get();
    if (!_dragging || !content) return;
    Vec2 moved = (e.Position - _dragStartPointer) / Scale() * Axes();
    content->AnchoredPosition = _dragStartContent + moved;
    Clamp();
    OnDrag.Invoke(e);
}

void ScrollView::OnPointerEndDrag(const PointerEvent& e) {
    if (!_dragging) return;
    _dragging = false;
    OnDragEnd.Invoke(e);
}

void ScrollView::OnLateUpdate() {
    auto* content = Content.Get();
    if (!content) return;
    float dt = static_cast<float>(GetEngine().GetTime().UnscaledDeltaTime());
    if (dt <= 0) return;
    if (_dragging) {
        // The speed of the last few frames, so a flick keeps its pace.
        Vec2 now = (content->AnchoredPosition - _lastPosition) / dt;
        _velocity += (now - _velocity) * std::min(1.0f, dt * 10);
    } else if (Inertia && _velocity != Vec2{0, 0}) {
        content->AnchoredPosition += _velocity * dt;
        _velocity *= std::pow(DecelerationRate, dt);
        if (std::abs(_velocity.x) < MIN_SPEED) _velocity.x = 0;
        if (std::abs(_velocity.y) < MIN_SPEED) _velocity.y = 0;
        Clamp();
    } else {
        _velocity = {0, 0};
        Clamp();
    }
    _lastPosition = content->AnchoredPosition;
}

} // namespace engine
