#pragma once
// A slider made of steps: units 0 to the value are on, the rest off.

#include "engine/core/Object.h"
#include "ui/SliderBarUnit.h"

#include <functional>
#include <vector>

namespace tambrell {

class SliderBar : public engine::Component {
public:
    std::vector<engine::Ref<SliderBarUnit>> Units;
    std::function<void(int)> OnSynchronize;

    /// Gives each unit its index and makes its click select that index.
    void Initialize();
    void Synchronize(int index);
    /// Applied only when the new value lies on a unit.
    void MoveSlider(int increment);
    /// The number of units that are on.
    int GetValue() const;
    /// -1 until the first Synchronize.
    int CurrentValue() const { return _currentValue; }

private:
    int _currentValue = -1;
};

} // namespace tambrell
