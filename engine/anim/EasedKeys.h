#pragma once
// Keys that make a clip's track follow an easing curve. Clips interpolate
// linearly between keys, so a pop with overshoot or a slowing glide is
// sampled into a few keys along the curve instead of written out by hand.
//
//   clip.Add("Face", P::LocalScale, EasedKeys(0.1f, 0.5f, Vec3(0), Vec3(1), Ease::OutBack));

#include "engine/anim/AnimationClip.h"
#include "engine/anim/Ease.h"

#include <vector>

namespace engine {

/// `steps` + 1 keys from `from` at `start` to `to` at `end` (both exact),
/// the values in between on `ease`. Throws std::invalid_argument for fewer
/// than one step or an `end` before `start`.
std::vector<Keyframe> EasedKeys(float start, float end, Vec3 from, Vec3 to, Ease ease, int steps = 8);
std::vector<Keyframe> EasedKeys(float start, float end, float from, float to, Ease ease, int steps = 8);

} // namespace engine
