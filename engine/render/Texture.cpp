#include "engine/render/Texture.h"

#include <stb_image.h>

#include <climits>

namespace engine {

std::shared_ptr<Texture> Texture::FromRgba(int width, int height, std::vector<std::uint8_t> pixels) {
    if (width <= 0 || height <= 0 || pixels.size() != static_cast<std::size_t>(width) * height * 4)
        throw TextureError("texture of " + std::to_string(width) + "x" + std::to_string(height) + " given " +
                           std::to_string(pixels.size()) + " bytes");
    auto t = std::make_shared<Texture>();
    t->Width = width;
    t->Height = height;
    t->Pixels = std::move(pixels);
    return t;
}

std::shared_ptr<Texture> Texture::Decode(const std::vector<std::uint8_t>& bytes, const std::string& what) {
    if (bytes.empty()) throw TextureError(what + ": empty file, not a picture");
    if (bytes.size() > static_cast<std::size_t>(INT_MAX)) throw TextureError(what + ": file too large");
    int w = 0, h = 0, channels = 0;
    unsigned char* data = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &channels, 4);
    if (!data) throw TextureError(what + ": not a picture that can be read (" + stbi_failure_reason() + ")");
    std::vector<std::uint8_t> px(data, data + static_cast<std::size_t>(w) * h * 4);
    stbi_image_free(data);
    return FromRgba(w, h, std::move(px));
}

} // namespace engine
