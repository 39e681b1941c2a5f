// Frame-time percentiles (nearest rank), frames a second, the window of the
// newest frames, and the ring that keeps only the last CAPACITY frames.
#include "engine/core/FrameStats.h"

#include <gtest/gtest.h>

using engine::FrameStats;

TEST(FrameStatsTest, PercentilesByNearestRankOverTheNewestFrames) {
    FrameStats stats;
    EXPECT_EQ(stats.Summarize().Frames, 0u);
    EXPECT_EQ(stats.Summarize().P99Ms, 0);
    // 1..100 ms of work in a shuffled order, 1/50 s apart; then 201..220 ms,
    // also shuffled, 1/25 s apart.
    for (int i = 0; i < 100; ++i) stats.Record(((i * 37) % 100 + 1) / 1000.0, 0.02);
    EXPECT_NEAR(stats.Summarize().MedianMs, 50, 1e-3);
    EXPECT_NEAR(stats.Summarize().P95Ms, 95, 1e-3);
    EXPECT_NEAR(stats.Summarize().P99Ms, 99, 1e-3);
    for (int i = 0; i < 20; ++i) stats.Record(((i * 7) % 20 + 201) / 1000.0, 0.04);
    struct {
        std::size_t Window, Frames;
        double Median, P95, P99, Fps;
    } cases[] = {
        {20, 20, 210, 219, 220, 25},
        {1, 1, 214, 214, 214, 25}, // the last one recorded: (19 * 7) % 20 + 201
        {0, 120, 60, 214, 219, 120 / (100 * 0.02 + 20 * 0.04)},
        {5000, 120, 60, 214, 219, 120 / (100 * 0.02 + 20 * 0.04)},
    };
    for (auto& c : cases) {
        auto s = stats.Summarize(c.Window);
        EXPECT_EQ(s.Frames, c.Frames) << c.Window;
        EXPECT_NEAR(s.MedianMs, c.Median, 1e-3) << c.Window;
        EXPECT_NEAR(s.P95Ms, c.P95, 1e-3) << c.Window;
        EXPECT_NEAR(s.P99Ms, c.P99, 1e-3) << c.Window;
        EXPECT_NEAR(s.Fps, c.Fps, 1e-3) << c.Window;
    }
    stats.Reset();
    EXPECT_EQ(stats.Summarize().Frames, 0u);
}

TEST(FrameStatsTest, OnlyTheLastCapacityFramesAreKept) {
    FrameStats stats;
    // A slow boot, then more steady frames than the ring holds.
    for (int i = 0; i < 1000; ++i) stats.Record(0.5, 0.5);
    for (std::size_t i = 0; i < FrameStats::CAPACITY; ++i) stats.Record(0.004, 1.0 / 60);
    auto s = stats.Summarize();
    EXPECT_EQ(s.Frames, FrameStats::CAPACITY);
    EXPECT_NEAR(s.P99Ms, 4, 1e-3) << "a boot frame is still counted";
    EXPECT_NEAR(s.Fps, 60, 1e-2);
    stats.Record(0.030, 1.0 / 60);
    EXPECT_NEAR(stats.Summarize(1).MedianMs, 30, 1e-3) << "the newest frame, written over the oldest";
}
