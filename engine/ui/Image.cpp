#include "engine/ui/Image.h"

namespace engine {

Rect Image::PixelRect(float w, float h) const {
    Rect r{anchorMin.x * w, anchorMin.y * h, (anchorMax.x - anchorMin.x) * w, (anchorMax.y - anchorMin.y) * h};
    if (preserveAspect > 0 && r.width > 0 && r.height > 0) {
        float aspect = r.width / r.height;
        if (aspect > preserveAspect) {
            float nw = r.height * preserveAspect;
            r.x += (r.width - nw) / 2;
            r.width = nw;
        } else {
            float nh = r.width / preserveAspect;
            r.y += (r.height - nh) / 2;
            r.height = nh;
        }
    }
    return r;
}

} // namespace engine
