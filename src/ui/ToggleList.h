#pragma once
// A row of on/off indicators that shows a count (the first `count` on).

#include "engine/core/Object.h"
#include "ui/ToggleObject.h"

#include <vector>

namespace tambrell {

class ToggleList : public engine::Component {
public:
    std::vector<engine::Ref<ToggleObject>> Toggles;

    void SetActiveToggle(int count) {
        for (std::size_t i = 0; i < Toggles.size(); ++i)
            if (auto* t = Toggles[i].Get()) t->SetActive(static_cast<int>(i) < count);
    }
    /// Shows or hides every indicator's object.
    void SetActiveObject(bool isActive) {
        for (auto& ref : Toggles)
            if (auto* t = ref.Get()) t->Owner().SetActive(isActive);
    }
};

} // namespace tambrell
