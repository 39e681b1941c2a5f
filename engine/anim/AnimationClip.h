#pragma once
// A keyframed clip: tracks of one property each, on the animated object or a
// descendant named by a "/"-separated path ("" is the object itself). Values
// between keys are interpolated linearly (rotations along the shorter arc);
// the active flag steps, taking the value of the last key at or before the
// time. Clips are plain data, shared between animators.

#include "engine/math/Math.h"

#include <string>
#include <vector>

namespace engine {

struct Keyframe {
    float Time = 0;
    /// Position, scale or Euler degrees in x, y, z; alpha and active in x
    /// (active when >= 0.5); a quaternion as (x, y, z, w).
    Vec4 Value{0};

    Keyframe() = default;
    Keyframe(float time, float value) : Time(time), Value(value, 0, 0, 0) {}
    Keyframe(float time, Vec3 value) : Time(time), Value(value, 0) {}
    Keyframe(float time, Quat value) : Time(time), Value(value.x, value.y, value.z, value.w) {}
};

class AnimationClip {
public:
    enum class Property {
        LocalPosition,
        LocalScale,
        /// Local rotation from Euler angles in degrees, each angle interpolated.
        LocalEuler,
        /// Local rotation from quaternion keys.
        LocalRotation,
        /// Alpha of the target's Image, else of its Label.
        Alpha,
        /// The target's own active flag.
        Active,
    };

    struct Track {
        std::string Path;
        Property Prop = Property::LocalPosition;
        /// Sorted by time.
        std::vector<Keyframe> Keys;
    };

    explicit AnimationClip(std::string name, bool loop = false) : _name(std::move(name)), _loop(loop) {}

    const std::string& Name() const { return _name; }
    bool Loop() const { return _loop; }
    void SetLoop(bool loop) { _loop = loop; }

    /// Adds a track; keys may come in any order. Throws std::invalid_argument,
    /// naming the clip and the path, for no keys or a key time that is
    /// negative or not finite.
    AnimationClip& Add(std::string path, Property property, std::vector<Keyframe> keys);

    const std::vector<Track>& Tracks() const { return _tracks; }

    /// The time of the last key, unless a longer length was set (a clip that
    /// holds its pose a while before its end).
    float Length() const;
    void SetLength(float seconds) { _length = seconds; }

    /// The track's value at `time` (clamped to its first and last keys).
    static Vec4 Sample(const Track& track, float time);

private:
    std::string _name;
    bool _loop;
    float _length = 0;
    /// The latest key of any track, kept as tracks are added: the animator
    /// asks for the length on every frame of every state.
    float _lastKey = 0;
    std::vector<Track> _tracks;
};

} // namespace engine
