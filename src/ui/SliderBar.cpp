#include "ui/SliderBar.h"

namespace tambrell {

void SliderBar::Initialize() {
    engine::Ref<SliderBar> self(this);
    for (std::size_t i = 0; i < Units.size(); ++i) {
        auto* unit = Units[i].Get();
        if (!unit) continue;
        unit->Index = static_cast<int>(i);
        unit->OnChange = [self](int index) {
            if (auto* bar = self.Get()) bar->Synchronize(index);
        };
    }
}

void SliderBar::Synchronize(int index) {
    if (index == _currentValue) return;
    for (std::size_t i = 0; i < Units.size(); ++i)
        if (auto* unit = Units[i].Get()) unit->Set(static_cast<int>(i) <= index);
    _currentValue = index;
    if (OnSynchronize) OnSynchronize(index);
}

void SliderBar::MoveSlider(int increment) {
    int next = _currentValue + increment;
    if (next >= 0 && next < static_cast<int>(Units.size())) Synchronize(next);
}

int SliderBar::GetValue() const {
    int on = 0;
    for (auto& ref : Units)
        if (auto* unit = ref.Get(); unit && unit->IsActive()) ++on;
    return on;
}

} // namespace tambrell
