#pragma once
// A picture taken from the game's icon table by icon.

#include "core/Enum.h"
#include "engine/core/Object.h"

namespace engine {
class Image;
}

namespace tambrell {

class ImageResizer;

class IconImage : public engine::Component {
public:
    engine::Ref<engine::Image> Icon;
    engine::Ref<ImageResizer> Resizer;

    /// The icon's picture, then a resize with the resizer's multiplier. An
    /// icon the table lacks (or that is not a picture) is logged and leaves
    /// the picture as it was.
    void SetIcon(Enum::Icon icon);
    /// Same, after setting the resizer's multiplier to `resize`.
    void SetIcon(Enum::Icon icon, float resize);
};

} // namespace tambrell
