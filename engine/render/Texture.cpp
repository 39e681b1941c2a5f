/*
 * Checks picture sizes before they take effect and finds the see-through block in the middle of a
 * picture.
 */
#include "engine/render/Texture.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace engine {

// The vector is built before the body can throw, so negative sizes are clamped to 0 here; -1 cast
// to size_t would ask for a huge allocation.
Texture::Texture(int width, int height)
    : _width(width), _height(height), _pixels(static_cast<std::size_t>(std::max(width, 0)) * std::max(height, 0) * 4, 255) {
    if (width <= 0 || height <= 0)
        throw std::invalid_argument("texture size must be positive, got " + std::to_string(width) + "x" + std::to_string(height));
}

void Texture::SetPixels(int width, int height, std::vector<std::uint8_t> rgba) {
    // Checked before any member changes, so a throw keeps the old picture. A 2x2 picture needs 16
    // bytes.
    if (width <= 0 || height <= 0 || rgba.size() != static_cast<std::size_t>(width) * height * 4)
        throw std::invalid_argument("texture pixels: " + std::to_string(rgba.size()) + " bytes do not make an RGBA picture of " +
                                    std::to_string(width) + "x" + std::to_string(height));
    _width = width;
    _height = height;
    _pixels = std::move(rgba);
    Changed();
}

Texture::TexelRect Texture::ClearCentre() const {
    if (_width <= 0 || _height <= 0) return {};
    auto clear = [&](int x, int y) { return At(x, y)[3] == 0; };
    const int cx = _width / 2, cy = _height / 2;
    if (!clear(cx, cy)) return {};
    TexelRect r{cx, cy, cx + 1, cy + 1};
    while (r.X0 > 0 && clear(r.X0 - 1, cy)) --r.X0;
    while (r.X1 < _width && clear(r.X1, cy)) ++r.X1;
    while (r.Y0 > 0 && clear(cx, r.Y0 - 1)) --r.Y0;
    while (r.Y1 < _height && clear(cx, r.Y1)) ++r.Y1;
    // The walks above tested only the centre's row and column, so one opaque texel elsewhere in
    // the block gives an empty result, not a smaller block.
    for (int y = r.Y0; y < r.Y1; ++y)
        for (int x = r.X0; x < r.X1; ++x)
            if (!clear(x, y)) return {};
    return r;
}

} // namespace engine
