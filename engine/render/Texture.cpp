#include "engine/render/Texture.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace engine {

Texture::Texture(int width, int height)
    : _width(width), _height(height), _pixels(static_cast<std::size_t>(std::max(width, 0)) * std::max(height, 0) * 4, 255) {
    if (width <= 0 || height <= 0)
        throw std::invalid_argument("texture size must be positive, got " + std::to_string(width) + "x" + std::to_string(height));
}

void Texture::SetPixels(int width, int height, std::vector<std::uint8_t> rgba) {
    if (width <= 0 || height <= 0 || rgba.size() != static_cast<std::size_t>(width) * height * 4)
        throw std::invalid_argument("texture pixels: " + std::to_string(rgba.size()) + " bytes do not make an RGBA picture of " +
                                    std::to_string(width) + "x" + std::to_string(height));
    _width = width;
    _height = height;
    _pixels = std::move(rgba);
    Changed();
}

} // namespace engine
