#include "engine/anim/EasedKeys.h"

#include <stdexcept>
#include <string>

namespace engine {
namespace {

template <class V> std::vector<Keyframe> Sampled(float start, float end, V from, V to, Ease ease, int steps) {
    if (steps < 1) throw std::invalid_argument("eased keys need at least one step, not " + std::to_string(steps));
    if (!(end >= start))
        throw std::invalid_argument("eased keys end at " + std::to_string(end) + ", before their start at " +
                                    std::to_string(start));
    std::vector<Keyframe> keys;
    keys.reserve(static_cast<std::size_t>(steps) + 1);
    for (int i = 0; i <= steps; ++i) {
        float u = static_cast<float>(i) / static_cast<float>(steps);
        // The ends exactly, whatever the curve's rounding: a clip holds its last key.
        V value = i == 0 ? from : i == steps ? to : from + (to - from) * Eases::Evaluate(ease, u);
        keys.emplace_back(start + (end - start) * u, value);
    }
    return keys;
}

} // namespace

std::vector<Keyframe> EasedKeys(float start, float end, Vec3 from, Vec3 to, Ease ease, int steps) {
    return Sampled(start, end, from, to, ease, steps);
}

std::vector<Keyframe> EasedKeys(float start, float end, float from, float to, Ease ease, int steps) {
    return Sampled(start, end, from, to, ease, steps);
}

} // namespace engine
