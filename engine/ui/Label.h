#pragma once
// A line or block of text placed by anchors in the screen's normalised space,
// centred in its rectangle. The renderer draws it with the default font.

#include "engine/core/Object.h"
#include "engine/math/Math.h"

#include <string>

namespace engine {
class Image;
}

namespace engine {

class Label : public Component {
public:
    std::string text;
    Color color{1, 1, 1, 1};
    /// Height of a line as a fraction of the screen height.
    float lineHeight = 0.03f;
    /// When set, the drawn alpha is multiplied by this image's alpha, so a
    /// group fades with its leader (a logo and its parts).
    Ref<Image> alphaSource;
    Vec2 anchorMin{0, 0};
    Vec2 anchorMax{1, 1};
};

} // namespace engine
