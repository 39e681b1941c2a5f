#pragma once
// An RGBA8 picture in memory, rows from the top. The 3-D renderer uploads it
// when a material first draws with it (and again after Changed()).

#include <cstdint>
#include <vector>

namespace engine {

class Texture {
public:
    Texture() = default;
    /// Filled with opaque white.
    Texture(int width, int height);

    int Width() const { return _width; }
    int Height() const { return _height; }
    std::vector<std::uint8_t>& Pixels() { return _pixels; }
    const std::vector<std::uint8_t>& Pixels() const { return _pixels; }
    /// Replaces the picture; throws std::invalid_argument when the pixel count
    /// does not match width x height x 4.
    void SetPixels(int width, int height, std::vector<std::uint8_t> rgba);
    /// RGBA of one pixel, (0, 0) at the top left.
    const std::uint8_t* At(int x, int y) const { return &_pixels[(static_cast<std::size_t>(y) * _width + x) * 4]; }

    /// Texels [X0, X1) x [Y0, Y1), rows from the top.
    struct TexelRect {
        int X0 = 0, Y0 = 0, X1 = 0, Y1 = 0;
        bool Empty() const { return X1 <= X0 || Y1 <= Y0; }
    };
    /// The block of fully transparent texels round the centre (a frame's clear
    /// middle), from the centre's clear row and column; empty when the centre
    /// is not clear or the block they span is not clear throughout. Reads
    /// every texel: callers keep the answer for a Version().
    TexelRect ClearCentre() const;

    bool Smooth = true;
    void Changed() { ++_version; }
    std::uint64_t Version() const { return _version; }

private:
    int _width = 0, _height = 0;
    std::vector<std::uint8_t> _pixels;
    std::uint64_t _version = 1;
};

} // namespace engine
