#pragma once
// Draws a mesh with a material at its object's transform.

#include "engine/core/Object.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"

#include <memory>

namespace engine {

class MeshRenderer : public Component {
public:
    MeshRenderer() = default;
    MeshRenderer(std::shared_ptr<Mesh> mesh, std::shared_ptr<Material> material)
        : SharedMesh(std::move(mesh)), SharedMaterial(std::move(material)) {}

    std::shared_ptr<Mesh> SharedMesh;
    std::shared_ptr<Material> SharedMaterial;
    /// Within the transparent pass, a higher order draws later (on top) among
    /// renderers at the same distance.
    int SortingOrder = 0;
};

} // namespace engine
