// Where a window goes: sizes fitted to the display with their shape kept, and
// remembered places that a changed desktop no longer shows.
#include "engine/render/WindowFit.h"

#include <gtest/gtest.h>

using engine::FitSize;
using engine::Reachable;
using engine::ScreenRect;

TEST(WindowFitTest, TheSizeShrinksToTheShareOfTheUsableHeightWithItsShapeKept) {
    struct Case {
        int width, height;
        ScreenRect usable;
        float share;
        int fittedWidth, fittedHeight;
    } cases[] = {
        {540, 960, {0, 0, 1280, 800}, 0.9f, 405, 720},     // 90 % of 800 is 720 exactly
        {540, 960, {0, 0, 1280, 1024}, 0.9f, 518, 921},    // floor(921.6)
        {540, 960, {0, 0, 1920, 1080}, 0.9f, 540, 960},    // fits already: kept
        {540, 960, {0, 28, 1366, 740}, 0.9f, 375, 666},    // a panel takes the top: the usable height counts
        {960, 540, {0, 0, 800, 600}, 0.9f, 800, 450},      // television: the width limits
        {450, 1000, {0, 0, 1280, 800}, 1.0f, 360, 800},    // a remembered size: within the whole height
        {540, 960, {0, 0, 0, 0}, 0.9f, 540, 960},          // no display known: as asked
    };
    for (auto& c : cases) {
        auto r = FitSize(c.width, c.height, c.usable, c.share);
        EXPECT_EQ(r.Width, c.fittedWidth) << c.width << "x" << c.height << " on " << c.usable.Height;
        EXPECT_EQ(r.Height, c.fittedHeight) << c.width << "x" << c.height << " on " << c.usable.Height;
        EXPECT_NEAR(static_cast<double>(r.Width) / r.Height, static_cast<double>(c.width) / c.height, 0.01);
    }
}

TEST(WindowFitTest, ARememberedPlaceCountsOnlyWhereItsTitleEdgeCanBeGrabbed) {
    const std::vector<ScreenRect> twoDisplays = {{0, 0, 1280, 800}, {1280, 0, 1920, 1080}};
    struct Case {
        ScreenRect window;
        bool reachable;
    } cases[] = {
        {{437, 40, 405, 720}, true},
        {{2000, 100, 405, 720}, true},    // on the second display
        {{-300, 100, 405, 720}, true},    // half off the left edge: still enough to grab
        {{-380, 100, 405, 720}, false},   // 25 pixels left: too little
        {{400, -700, 405, 720}, false},   // title bar above the desktop, bottom showing
        {{3300, 100, 405, 720}, false},   // a display that is gone
        {{400, 790, 405, 720}, false},    // only 10 pixels of the top showing
    };
    for (auto& c : cases)
        EXPECT_EQ(Reachable(c.window, twoDisplays), c.reachable) << c.window.X << "," << c.window.Y;
    EXPECT_FALSE(Reachable({0, 0, 405, 720}, {})) << "no display: nowhere";
}
