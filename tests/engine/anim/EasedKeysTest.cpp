// Eased keys: a clip sampled from them lands exactly on its ends, follows the
// curve in between (overshooting where the curve does), and bad ranges are
// refused with the reason.
#include "engine/anim/EasedKeys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>

using namespace engine;

TEST(EasedKeys, AClipOnThemEndsExactlyAndOvershootsAsItsCurveDoes) {
    struct {
        Ease Curve;
        bool Overshoots;
    } cases[] = {{Ease::OutBack, true}, {Ease::OutElastic, true}, {Ease::OutQuad, false}, {Ease::Linear, false}};
    for (auto c : cases) {
        AnimationClip clip("Pop");
        clip.Add("Face", AnimationClip::Property::LocalScale, EasedKeys(0.2f, 0.6f, Vec3(0), Vec3(1), c.Curve, 12));
        const auto& track = clip.Tracks()[0];
        std::string what(Eases::Name(c.Curve));
        EXPECT_EQ(track.Keys.size(), 13u) << what;
        EXPECT_FLOAT_EQ(clip.Length(), 0.6f) << what;
        EXPECT_EQ(AnimationClip::Sample(track, 0).x, 0) << what << ": before its start it waits at the start";
        EXPECT_EQ(AnimationClip::Sample(track, 0.6f).x, 1) << what;
        EXPECT_EQ(AnimationClip::Sample(track, 5).x, 1) << what;
        float highest = 0;
        for (float t = 0.2f; t <= 0.6f; t += 0.01f) highest = std::max(highest, AnimationClip::Sample(track, t).x);
        EXPECT_EQ(highest > 1.001f, c.Overshoots) << what << ": highest " << highest;
        // Half-way along, the value is the curve's.
        EXPECT_NEAR(AnimationClip::Sample(track, 0.4f).x, Eases::Evaluate(c.Curve, 0.5f), 1e-5f) << what;
    }
    EXPECT_THROW(EasedKeys(0, 1, 0.0f, 1.0f, Ease::Linear, 0), std::invalid_argument);
    EXPECT_THROW(EasedKeys(1, 0.5f, 0.0f, 1.0f, Ease::Linear), std::invalid_argument);
}
