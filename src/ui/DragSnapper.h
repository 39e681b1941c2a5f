#pragma once
// Settles a scroll view on a whole item after a drag: to the nearest item,
// or one item on in the drag's direction when the drag did not pass half an
// item. Items are evenly spaced along the view's normalised position.

#include "engine/core/Object.h"
#include "engine/routine/Routine.h"

#include <functional>

namespace engine {
class ScrollView;
}

namespace tambrell {

class DragSnapper : public engine::Component {
public:
    enum class SnapDirection { Horizontal = 0, Vertical = 1 };

    engine::Ref<engine::ScrollView> scrollView;
    SnapDirection direction = SnapDirection::Horizontal;
    int itemCount = 0;
    /// Eased progress for linear progress 0..1; the default is a straight line.
    std::function<float(float)> curve = [](float t) { return t; };
    /// Normalised scroll units per second of real time.
    float speed = 1;
    /// The target index and the snap's duration in seconds.
    std::function<void(int, float)> OnStartChange;

    void OnBeginDrag();
    /// Starts the snap. A missing scroll view or an item count of 0 logs the
    /// error and snaps nothing.
    void OnEndDrag();
    bool IsSnapping() const { return static_cast<bool>(_snap); }

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    engine::Routine Snap(float start, float end, float duration, int target);
    float Position() const;
    void SetPosition(float position);

    float _prevStart = 0;
    int _prevTarget = 0;
    engine::RoutineHandle _snap;
    engine::Ref<engine::ScrollView> _listened;
    int _beginId = 0, _endId = 0;
};

} // namespace tambrell
