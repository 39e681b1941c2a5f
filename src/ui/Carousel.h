#pragma once
// One of many: only the target at the current index is shown; the first is
// shown from the first frame on.

#include "engine/core/Object.h"

#include <vector>

namespace tambrell {

class Carousel : public engine::Component {
public:
    std::vector<engine::Ref<engine::SceneObject>> Targets;

    /// An index outside the targets hides them all.
    void SetCarousel(int index) {
        _index = index;
        for (std::size_t i = 0; i < Targets.size(); ++i)
            if (auto* t = Targets[i].Get()) t->SetActive(static_cast<int>(i) == index);
    }
    int Index() const { return _index; }

protected:
    void OnStart() override { SetCarousel(0); }

private:
    int _index = 0;
};

} // namespace tambrell
