#pragma once
// Sizes the image of its own object to its picture's native size times a
// multiplier.

#include "engine/core/Object.h"

namespace engine {
class Image;
}

namespace tambrell {

class ImageResizer : public engine::Component {
public:
    float Multiplier = 1;

    void Resize() { Resize(Multiplier); }
    /// Native size, then width and height times `multiplier`; nothing without
    /// an image, a picture or a rect transform.
    void Resize(float multiplier);

private:
    engine::Ref<engine::Image> _image;
    bool _lookedUp = false;
};

} // namespace tambrell
