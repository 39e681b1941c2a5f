#include "ui/LoadingDots.h"

#include "engine/core/Engine.h"

#include <cmath>

namespace tambrell {

void LoadingDots::OnUpdate() {
    if (Dots.empty() || Period <= 0) return;
    double t = GetEngine().GetTime().UnscaledTime() / Period;
    double phase = t - std::floor(t);
    for (std::size_t i = 0; i < Dots.size(); ++i) {
        auto* dot = Dots[i].Get();
        if (!dot) continue;
        double centre = (i + 0.5) / Dots.size();
        double d = std::abs(phase - centre);
        d = std::min(d, 1 - d);
        dot->color.a = static_cast<float>(0.35 + 0.65 * std::max(0.0, 1 - d * Dots.size()));
    }
}

} // namespace tambrell
