#pragma once
// A loading indicator's motion: its dots brighten one after another, on real
// time, so it moves while the game is paused too.

#include "engine/core/Object.h"
#include "engine/ui/Image.h"

#include <vector>

namespace tambrell {

class LoadingDots : public engine::Component {
public:
    std::vector<engine::Ref<engine::Image>> Dots;
    /// Seconds for the highlight to pass over every dot once.
    float Period = 0.9f;

protected:
    void OnUpdate() override;
};

} // namespace tambrell
