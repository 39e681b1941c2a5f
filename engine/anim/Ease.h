#pragma once
// Easing curves: maps a tween's linear progress 0..1 to eased progress. Every
// curve starts at 0 and ends at 1; Back and Elastic overshoot in between.

#include <optional>
#include <span>
#include <string_view>

namespace engine {

enum class Ease {
    Linear,
    InSine, OutSine, InOutSine,
    InQuad, OutQuad, InOutQuad,
    InCubic, OutCubic, InOutCubic,
    InQuart, OutQuart, InOutQuart,
    InQuint, OutQuint, InOutQuint,
    InExpo, OutExpo, InOutExpo,
    InCirc, OutCirc, InOutCirc,
    InBack, OutBack, InOutBack,
    InElastic, OutElastic, InOutElastic,
    InBounce, OutBounce, InOutBounce,
};

namespace Eases {

/// Eased progress for linear progress t; t is clamped to 0..1 first.
float Evaluate(Ease ease, float t);

/// "OutBack" for Ease::OutBack.
std::string_view Name(Ease ease);

/// The ease of that exact name, or nothing for a name no ease has.
std::optional<Ease> Parse(std::string_view name);

/// Every ease, in declaration order.
std::span<const Ease> All();

} // namespace Eases
} // namespace engine
