#pragma once
// A picture that a lock covers while its content is not yet available.

#include "engine/core/Object.h"

#include <memory>

namespace engine {
class Image;
class Texture;
}

namespace tambrell {

class LockedImage : public engine::Component {
public:
    engine::Ref<engine::Image> Image;
    /// The lock object.
    engine::Ref<engine::SceneObject> Locked;

    /// Picture hidden and lock shown while locked, the reverse otherwise.
    virtual void SetLocked(bool isLocked);
    void SetImage(std::shared_ptr<engine::Texture> sprite);
};

} // namespace tambrell
