#pragma once
// Pixels of a picture, kept on the CPU side so that decoding can run on any
// thread; the renderer uploads a texture to GL on the main thread the first
// time it draws it, and frees the GL copy once the Texture is gone.

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace engine {

class TextureError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Texture {
public:
    int Width = 0;
    int Height = 0;
    /// RGBA, 8 bits a channel, the top row first.
    std::vector<std::uint8_t> Pixels;

    static std::shared_ptr<Texture> FromRgba(int width, int height, std::vector<std::uint8_t> pixels);
    /// Decodes PNG (or another format the reader knows) bytes. Throws
    /// TextureError naming `what` and the reader's reason.
    static std::shared_ptr<Texture> Decode(const std::vector<std::uint8_t>& bytes, const std::string& what);
};

} // namespace engine
