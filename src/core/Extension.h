#pragma once
// Record conversion through the JSON form: a record is written as JSON and read
// back as the target type, so fields are matched by name. Members the target
// lacks are dropped; target fields the source lacks keep the target
// constructor's values. Works for every type with to_json / from_json for
// nlohmann's ordered_json (every record with a field table has them).

#include "engine/ui/Image.h"

#include <nlohmann/json.hpp>

namespace tambrell {

struct Extension {
    Extension() = delete;

    /// Keeps the image's colour and sets its alpha, clamped to 0..1.
    static void SetAlpha(engine::Image& image, float alpha) { image.color.a = ClampAlpha(alpha); }
    /// Changes the alpha by `change`, clamped to 0..1.
    static void ModifyAlpha(engine::Image& image, float change) { SetAlpha(image, image.color.a + change); }

    /// Clamps to 0..1, and treats a value within a hair of either end as that
    /// end: fades add frame time / duration each frame, and sixty additions of
    /// 1/60 must reach 1 after sixty frames, not sixty-one.
    static float ClampAlpha(float alpha) {
        constexpr float SNAP = 1e-5f;
        if (alpha >= 1 - SNAP) return 1;
        if (alpha <= SNAP) return 0;
        return alpha;
    }

    /// A copy of `source` that shares nothing with it.
    template <class T> static T Clone(const T& source) { return Clone<T, T>(source); }

    /// `source` read as a U. A member whose type does not fit U's field fails
    /// with the reader's error.
    template <class T, class U> static U Clone(const T& source) {
        nlohmann::ordered_json json = source;
        U target{};
        json.get_to(target);
        return target;
    }
};

} // namespace tambrell
