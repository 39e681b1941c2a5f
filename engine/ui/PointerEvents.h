#pragma once
// What the event system tells UI components about a pointer (the mouse is
// pointer 0, as it is touch 0). A component takes part by deriving from the
// handler kinds it cares about; an event goes to the first active, enabled
// handler of its kind on the object hit or, failing that, on its ancestors.

#include "engine/math/Math.h"

namespace engine {

struct PointerEvent {
    int PointerId = 0;
    /// Screen pixels, origin at the lower left.
    Vec2 Position{0, 0};
    /// Movement since the last event of this pointer.
    Vec2 Delta{0, 0};
    /// Where the pointer went down.
    Vec2 PressPosition{0, 0};
    bool Dragging = false;
};

class PointerDownHandler {
public:
    virtual ~PointerDownHandler() = default;
    virtual void OnPointerDown(const PointerEvent& e) = 0;
};

class PointerUpHandler {
public:
    virtual ~PointerUpHandler() = default;
    /// To the object that took the press, wherever the pointer is released.
    virtual void OnPointerUp(const PointerEvent& e) = 0;
};

class PointerClickHandler {
public:
    virtual ~PointerClickHandler() = default;
    /// Pressed and released on the same object, with no drag taken by another.
    virtual void OnPointerClick(const PointerEvent& e) = 0;
};

class PointerEnterHandler {
public:
    virtual ~PointerEnterHandler() = default;
    virtual void OnPointerEnter(const PointerEvent& e) = 0;
    virtual void OnPointerExit(const PointerEvent& e) = 0;
};

/// A drag begins once the pointer has moved EventSystem::DRAG_THRESHOLD
/// pixels from where it went down.
class DragHandler {
public:
    virtual ~DragHandler() = default;
    virtual void OnPointerBeginDrag(const PointerEvent& e) = 0;
    virtual void OnPointerDrag(const PointerEvent& e) = 0;
    virtual void OnPointerEndDrag(const PointerEvent& e) = 0;
};

} // namespace engine
