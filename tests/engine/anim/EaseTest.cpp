// Eases: exact ends, known midpoints, no jumps at the joins of piecewise
// curves, names that read back.
#include "engine/anim/Ease.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace engine;

TEST(EaseTest, EveryEaseStartsAtZeroEndsAtOneAndIsContinuous) {
    for (Ease e : Eases::All()) {
        std::string name{Eases::Name(e)};
        EXPECT_EQ(Eases::Evaluate(e, 0), 0) << name;
        EXPECT_EQ(Eases::Evaluate(e, 1), 1) << name;
        EXPECT_EQ(Eases::Evaluate(e, -3), 0) << name << " clamps below";
        EXPECT_EQ(Eases::Evaluate(e, 7), 1) << name << " clamps above";
        EXPECT_EQ(Eases::Parse(name), e) << name;
        // A wrong constant in a piecewise curve shows as a jump at its join;
        // the steepest true slope (Circ at its vertical end) moves 0.015 a step.
        constexpr int STEPS = 10000;
        float prev = 0;
        for (int i = 1; i <= STEPS; ++i) {
            float v = Eases::Evaluate(e, static_cast<float>(i) / STEPS);
            ASSERT_LT(std::abs(v - prev), 0.02f) << name << " jumps at t=" << static_cast<float>(i) / STEPS;
            prev = v;
        }
    }
    EXPECT_FALSE(Eases::Parse("outback").has_value());
    EXPECT_FALSE(Eases::Parse("").has_value());
}

TEST(EaseTest, KnownMidpointsAndOvershoot) {
    struct Case {
        Ease ease;
        float t, expected;
    };
    const Case cases[] = {
        {Ease::Linear, 0.5f, 0.5f},          {Ease::InQuad, 0.5f, 0.25f},
        {Ease::OutQuad, 0.5f, 0.75f},        {Ease::InOutQuad, 0.25f, 0.125f},
        {Ease::InCubic, 0.5f, 0.125f},       {Ease::OutCubic, 0.5f, 0.875f},
        {Ease::InOutCubic, 0.75f, 0.9375f},  {Ease::OutSine, 0.5f, std::sqrt(0.5f)},
        {Ease::InSine, 0.5f, 1 - std::sqrt(0.5f)}, {Ease::InOutSine, 0.5f, 0.5f},
        {Ease::OutExpo, 0.5f, 1 - 1.0f / 32}, {Ease::OutBounce, 1 / 2.75f, 1.0f},
        {Ease::InBounce, 1 - 1 / 2.75f, 0.0f}, {Ease::InOutBack, 0.5f, 0.5f},
    };
    for (auto& c : cases)
        EXPECT_NEAR(Eases::Evaluate(c.ease, c.t), c.expected, 1e-5f) << Eases::Name(c.ease) << " at " << c.t;

    // Back and Elastic go past their ends on the way; that is their point.
    auto peak = [](Ease e) {
        float lo = 0, hi = 0;
        for (int i = 0; i <= 1000; ++i) {
            float v = Eases::Evaluate(e, i / 1000.0f);
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
        return std::pair{lo, hi};
    };
    EXPECT_GT(peak(Ease::OutBack).second, 1.05f);
    EXPECT_LT(peak(Ease::InBack).first, -0.05f);
    EXPECT_GT(peak(Ease::OutElastic).second, 1.05f);
    EXPECT_LT(peak(Ease::InElastic).first, -0.05f);
}
