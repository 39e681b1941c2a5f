/*
 * Checks and sorts keyframes when a track is added, so that sampling can find the keys around a
 * time by binary search and blend them. Adding also keeps the latest key time, which the clip's
 * length is worked out from. Sampling is static and reads nothing but the track it is given.
 */
#include "engine/anim/AnimationClip.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace engine {

AnimationClip& AnimationClip::Add(std::string path, Property property, std::vector<Keyframe> keys) {
    if (keys.empty())
        throw std::invalid_argument("clip '" + _name + "': the track on '" + path + "' has no keys");
    for (auto& k : keys) {
        if (!std::isfinite(k.Time) || k.Time < 0)
            throw std::invalid_argument("clip '" + _name + "': the track on '" + path + "' has a key at time " +
                                        std::to_string(k.Time) + "; key times are finite and not negative");
    }
    // The sort is stable: keys with equal times keep their given order, and at that time the last
    // of them wins.
    std::stable_sort(keys.begin(), keys.end(), [](auto& a, auto& b) { return a.Time < b.Time; });
    _lastKey = std::max(_lastKey, keys.back().Time);
    _tracks.push_back({std::move(path), property, std::move(keys)});
    return *this;
}

float AnimationClip::Length() const { return std::max(_lastKey, _length); }

Vec4 AnimationClip::Sample(const Track& track, float time) {
    const auto& keys = track.Keys;
    // The first key after `time`; the one before it is where we are.
    auto next = std::upper_bound(keys.begin(), keys.end(), time, [](float t, auto& k) { return t < k.Time; });
    if (next == keys.begin()) return keys.front().Value;
    if (next == keys.end()) return keys.back().Value;
    const Keyframe& a = *(next - 1);
    const Keyframe& b = *next;
    if (track.Prop == Property::Active) return a.Value;
    // The divisor is above zero, as b lies after the time and a does not. Keys at 1 and 3 with
    // time 1.5 give u = 0.25.
    float u = (time - a.Time) / (b.Time - a.Time);
    if (track.Prop == Property::LocalRotation) {
        Quat qa(a.Value.w, a.Value.x, a.Value.y, a.Value.z);
        Quat qb(b.Value.w, b.Value.x, b.Value.y, b.Value.z);
        Quat q = glm::slerp(glm::normalize(qa), glm::normalize(qb), u);
        return {q.x, q.y, q.z, q.w};
    }
    return a.Value + (b.Value - a.Value) * u;
}

} // namespace engine
