#include "engine/render/LineRenderer.h"

namespace engine {

Vec3 LineRenderer::WorldPoint(std::size_t i) const {
    const Vec3& p = Points.at(i);
    return UseWorldSpace ? p : Vec3(GetTransform().WorldMatrix() * Vec4(p, 1));
}

} // namespace engine
