#include "engine/render/WindowFit.h"

#include <algorithm>
#include <cmath>

namespace engine {

ScreenRect FitSize(int width, int height, const ScreenRect& usable, float heightShare) {
    ScreenRect r{0, 0, std::max(1, width), std::max(1, height)};
    if (usable.Width <= 0 || usable.Height <= 0) return r;
    // The nudge keeps 90 % of 800 at 720 although 0.9f is a little under 0.9.
    const double maxHeight = std::floor(usable.Height * static_cast<double>(heightShare) + 1e-4);
    const double scale = std::min({1.0, maxHeight / r.Height, static_cast<double>(usable.Width) / r.Width});
    if (scale < 1) {
        r.Width = std::max(1, static_cast<int>(std::lround(r.Width * scale)));
        r.Height = std::max(1, static_cast<int>(std::lround(r.Height * scale)));
    }
    return r;
}

bool Reachable(const ScreenRect& window, const std::vector<ScreenRect>& usableAreas) {
    const int titleHeight = std::min(window.Height, 32);
    for (auto& a : usableAreas) {
        int w = std::min(window.X + window.Width, a.X + a.Width) - std::max(window.X, a.X);
        int h = std::min(window.Y + titleHeight, a.Y + a.Height) - std::max(window.Y, a.Y);
        if (w >= 64 && h >= std::min(16, titleHeight)) return true;
    }
    return false;
}

} // namespace engine
