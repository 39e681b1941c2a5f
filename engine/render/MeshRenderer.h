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
    /// Part of the still background (a floor, rails): the window's cameras
    /// draw the opaque still meshes once into a kept layer and copy it in each
    /// frame, drawing them again only when one of them, its material, the
    /// camera or the light has changed. A still mesh that moves is drawn
    /// right all the same, only without the saving.
    bool Still = false;
};

} // namespace engine
