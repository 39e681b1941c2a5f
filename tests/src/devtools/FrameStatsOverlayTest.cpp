// The frame-time overlay on the booted game: F3 shows it with the figures of
// the last frames, F3 hides it, and while shown it takes no pointer.
#include "devtools/FrameStatsOverlay.h"
#include "engine/core/Engine.h"
#include "engine/ui/EventSystem.h"
#include "support/GameHarness.h"

#include <gtest/gtest.h>

#include <regex>

using namespace tambrell;

TEST(FrameStatsOverlayTest, F3ShowsTheFiguresAndHidesThemAndThePointerGoesThrough) {
    test::GameHarness game;
    game.Boot();
    ASSERT_TRUE(game.RunUntilMenu());
    auto* overlay = game.Engine().FindComponent<FrameStatsOverlay>(true);
    ASSERT_NE(overlay, nullptr);
    EXPECT_FALSE(overlay->Shown());

    auto& events = engine::EventSystem::For(game.Engine());
    // The overlay's corner: whatever the game has there before, it keeps.
    engine::Vec2 corner{40, static_cast<float>(game.Engine().ScreenHeight()) - 20};
    auto* under = events.HitTest(corner);

    game.PressKey(FrameStatsOverlay::TOGGLE_KEY);
    EXPECT_TRUE(overlay->Shown());
    game.RunSeconds(1);
    static const std::regex figures(R"(\d+ fps  frame ms: median \d+\.\d  p95 \d+\.\d  p99 \d+\.\d)");
    EXPECT_TRUE(std::regex_match(overlay->Text(), figures)) << overlay->Text();
    EXPECT_EQ(events.HitTest(corner), under);

    game.PressKey(FrameStatsOverlay::TOGGLE_KEY);
    EXPECT_FALSE(overlay->Shown());
}

TEST(FrameStatsOverlayTest, FiguresReadAsFramesASecondAndMilliseconds) {
    engine::FrameStats::Summary s;
    s.Fps = 59.6;
    s.MedianMs = 4.14;
    s.P95Ms = 6.04;
    s.P99Ms = 12.96;
    EXPECT_EQ(FrameStatsOverlay::Format(s), "60 fps  frame ms: median 4.1  p95 6.0  p99 13.0");
}
