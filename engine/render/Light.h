#pragma once
// The scene's one directional light: it shines along its object's forward
// (local -Z) axis. The first active light is used; without one the renderer
// lights from straight above with a default ambient.

#include "engine/core/Object.h"
#include "engine/math/Math.h"

namespace engine {

class Light : public Component {
public:
    Color LightColor{1, 1, 1, 1};
    float Intensity = 1;
    /// Light that reaches every surface from everywhere.
    Color Ambient{0.3f, 0.3f, 0.33f, 1};

    Vec3 Direction() const { return glm::normalize(GetTransform().Rotation() * Vec3(0, 0, -1)); }
};

} // namespace engine
