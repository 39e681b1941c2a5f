#pragma once
// One step of a stepped slider: a toggle that reports its index when clicked.

#include "engine/core/Object.h"

#include <functional>

namespace engine {
class Toggle;
}

namespace tambrell {

class SliderBarUnit : public engine::Component {
public:
    engine::Ref<engine::Toggle> Unit;
    int Index = 0;
    std::function<void(int)> OnChange;

    bool IsActive() const { return _isActive; }
    /// Switches the toggle (without it reporting) and remembers the state.
    void Set(bool isActive);
    /// Reports Index to OnChange.
    void Invoke() {
        if (OnChange) OnChange(Index);
    }

private:
    bool _isActive = false;
};

} // namespace tambrell
