#pragma once
// A viewport that shows part of a larger content rectangle, moved by
// dragging. Released with speed, the content glides on and slows down
// (inertia); Clamped keeps the content covering the viewport (content smaller
// than the viewport sits at its top, or its left). What lies below the
// viewport is drawn and hit-tested only inside the viewport's rectangle.
//
// Put it on an object with an Image (its background, or a transparent one)
// so the viewport takes the pointer; the content is a RectTransform below it.

#include "engine/core/Object.h"
#include "engine/ui/PointerEvents.h"
#include "engine/ui/UiEvent.h"

namespace engine {

class RectTransform;

class ScrollView : public Component, public DragHandler, public PointerDownHandler {
public:
    enum class Limit { Clamped, Unrestricted };

    Ref<RectTransform> Content;
    bool Horizontal = false;
    bool Vertical = true;
    Limit Bounds = Limit::Clamped;
    bool Inertia = true;
    /// Fraction of the speed kept after one second of gliding.
    float DecelerationRate = 0.135f;

    UiEvent<const PointerEvent&> OnDragBegin;
    UiEvent<const PointerEvent&> OnDrag;
    UiEvent<const PointerEvent&> OnDragEnd;

    /// Reference units per second.
    Vec2 Velocity() const { return _velocity; }
    bool IsDragging() const { return _dragging; }
    void StopMovement() { _velocity = {0, 0}; }
    /// Moves the content back inside its bounds now (Clamped).
    void Clamp();

    void OnPointerDown(const PointerEvent& e) override;
    void OnPointerBeginDrag(const PointerEvent& e) override;
    void OnPointerDrag(const PointerEvent& e) override;
    void OnPointerEndDrag(const PointerEvent& e) override;

protected:
    void OnEnable() override;
    void OnLateUpdate() override;

private:
    /// Pixels the content must move to be back in bounds.
    Vec2 OutOfBounds() const;
    float Scale() const;
    Vec2 Axes() const { return {Horizontal ? 1.0f : 0.0f, Vertical ? 1.0f : 0.0f}; }

    bool _dragging = false;
    Vec2 _dragStartContent{0, 0};
    Vec2 _dragStartPointer{0, 0};
    Vec2 _velocity{0, 0};
    Vec2 _lastPosition{0, 0};
};

} // namespace engine
