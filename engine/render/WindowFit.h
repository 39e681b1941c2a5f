#pragma once
// Where a window goes on the desktop: the size it is asked for shrunk to fit
// the display, and whether a remembered place can still be reached (the
// displays may have changed since). Plain arithmetic on rectangles, so it is
// tested without a display.

#include <optional>
#include <vector>

namespace engine {

/// A rectangle of the desktop in screen coordinates (y grows downwards).
struct ScreenRect {
    int X = 0, Y = 0, Width = 0, Height = 0;
    bool operator==(const ScreenRect&) const = default;
};

/// Where the window opens and how its size is taken.
struct WindowPlacement {
    /// The top-left corner on the desktop (window coordinates); empty, or
    /// a place no display shows any more: centred on the first display.
    std::optional<int> X, Y;
    /// The asked size is shrunk, shape kept, to at most this share of the
    /// display's usable height (and within its width); 0 takes it as asked.
    float FitHeightShare = 0;
};

/// (width, height) shrunk, shape kept, so that the height is at most
/// `heightShare` of the usable area's height and the width within its width;
/// a size that fits already is kept. Never below 1x1.
ScreenRect FitSize(int width, int height, const ScreenRect& usable, float heightShare);

/// Whether a window at `window` can be found and dragged back: its title
/// edge (the top 32 pixels, or the whole height when smaller) overlaps one of
/// the usable areas by at least 64x16 pixels.
bool Reachable(const ScreenRect& window, const std::vector<ScreenRect>& usableAreas);

} // namespace engine
