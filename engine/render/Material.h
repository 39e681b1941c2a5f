#pragma once
// How a surface looks. Materials are shared: renderers hold a shared_ptr, so
// changing a material's fields changes every renderer that uses it, and a
// renderer's look is swapped by pointing it at another material.

#include "engine/math/Math.h"

#include <memory>
#include <string>

namespace engine {

class Texture;

class Material {
public:
    Material() = default;
    explicit Material(std::string name, Color baseColor = {1, 1, 1, 1}) : Name(std::move(name)), BaseColor(baseColor) {}

    std::string Name;
    Color BaseColor{1, 1, 1, 1};
    /// Multiplies the base colour; none draws the colour alone.
    std::shared_ptr<Texture> MainTexture;
    /// Light the surface gives off on its own, added after lighting.
    Color EmissionColor{0, 0, 0, 1};
    float EmissionStrength = 0;
    /// Drawn after the opaque pass, back to front, blended by alpha.
    bool Transparent = false;
    /// 0 matte .. 1 a tight, bright highlight.
    float Gloss = 0.5f;
    /// Lighting off: the colour (and emission) as they are.
    bool Unlit = false;
};

} // namespace engine
