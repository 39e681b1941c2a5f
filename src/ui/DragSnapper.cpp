#include "ui/DragSnapper.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/ui/ScrollView.h"
#include "ui/ScrollPosition.h"

#include <algorithm>
#include <cmath>

namespace tambrell {

void DragSnapper::OnEnable() {
    auto* view = scrollView.Get();
    if (!view) return;
    _listened = view;
    _beginId = view->OnDragBegin.AddListener([this](const engine::PointerEvent&) { OnBeginDrag(); });
    _endId = view->OnDragEnd.AddListener([this](const engine::PointerEvent&) { OnEndDrag(); });
}

void DragSnapper::OnDisable() {
    if (auto* view = _listened.Get()) {
        view->OnDragBegin.RemoveListener(_beginId);
        view->OnDragEnd.RemoveListener(_endId);
    }
    _listened.Reset();
    _snap = {};
}

void DragSnapper::OnBeginDrag() {
    StopRoutine(_snap);
    _snap = {};
}

void DragSnapper::OnEndDrag() {
    if (!scrollView) {
        engine::Log::Error("Scroll Rect can not be null");
        return;
    }
    if (itemCount == 0) {
        engine::Log::Error("Item count can not be zero");
        return;
    }
    StopRoutine(_snap);
    _snap = {};
    // The view's own glide would carry it off the item after the snap.
    scrollView->StopMovement();
    float start = Position();
    // A single item has nowhere to go: everything snaps to it.
    float step = itemCount > 1 ? 1.0f / static_cast<float>(itemCount - 1) : 1.0f;
    int target = static_cast<int>(std::nearbyint(start / step)); // halves to even
    if (target == _prevTarget) {
        if (start > _prevStart) ++target;
        else if (start < _prevStart) --target;
    }
    target = std::clamp(target, 0, itemCount - 1);
    float end = step * static_cast<float>(target);
    float duration = speed > 0 ? std::abs(end - start) / speed : 0.0f;
    if (OnStartChange) OnStartChange(target, duration);
    _snap = StartRoutine(Snap(start, end, duration, target));
}

engine::Routine DragSnapper::Snap(float start, float end, float duration, int target) {
    float t = 0;
    while (true) {
        co_await engine::EndOfFrame{};
        // Real time: a panel settles even while the game stands still (paused,
        // or its window out of focus).
        float dt = static_cast<float>(GetEngine().GetTime().UnscaledDeltaTime());
        t = duration > 0 ? std::min(1.0f, t + dt / duration) : 1.0f;
        SetPosition(start + (end - start) * curve(t));
        if (t >= 1) break;
    }
    _prevStart = end;
    _prevTarget = target;
    _snap = {};
}

float DragSnapper::Position() const {
    auto* view = scrollView.Get();
    if (!view) return 0;
    return direction == SnapDirection::Horizontal ? ScrollPosition::Horizontal(*view) : ScrollPosition::Vertical(*view);
}

void DragSnapper::SetPosition(float position) {
    auto* view = scrollView.Get();
    if (!view) return;
    if (direction == SnapDirection::Horizontal) ScrollPosition::SetHorizontal(*view, position);
    else ScrollPosition::SetVertical(*view, position);
}

} // namespace tambrell
