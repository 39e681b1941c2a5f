// The real game in a window, played by the bot: once a stage with every tier
// and every launcher kind is on the table, the frame shows a lit, varied
// table between the score strip and the shot controls. Skips when no GL
// context can be made. TAMBRELL_TABLE_SHOT=<file.png> keeps the frame.
#include "app/lib/GameRun.h"
#include "content/Palette.h"
#include "engine/core/Engine.h"
#include "engine/render/Renderer.h"
#include "gameplay/BallPower.h"
#include "gameplay/StageSettings.h"

#include "WindowFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <unistd.h>

namespace {

using tambrell::GameRun;

struct Frame {
    std::vector<std::uint8_t> Pixels;
    int Width = 0, Height = 0;
    /// (x, y) from the lower left, as GL reads them.
    const std::uint8_t* At(int x, int y) const { return &Pixels[(static_cast<std::size_t>(y) * Width + x) * 4]; }
    /// Distinct colours (to 4 bits a channel) in a band of rows, as fractions of the height.
    std::size_t Colours(float from, float to) const {
        std::set<unsigned> seen;
        for (int y = static_cast<int>(from * Height); y < static_cast<int>(to * Height); ++y)
            for (int x = 0; x < Width; ++x) {
                auto* p = At(x, y);
                seen.insert(((p[0] >> 4) << 8) | ((p[1] >> 4) << 4) | (p[2] >> 4));
            }
        return seen.size();
    }
    /// Pixels of a band close to a colour.
    long Near(float from, float to, engine::Color c, int tolerance = 40) const {
        long n = 0;
        for (int y = static_cast<int>(from * Height); y < static_cast<int>(to * Height); ++y)
            for (int x = 0; x < Width; ++x) {
                auto* p = At(x, y);
                if (std::abs(p[0] - c.r * 255) < tolerance && std::abs(p[1] - c.g * 255) < tolerance &&
                    std::abs(p[2] - c.b * 255) < tolerance)
                    ++n;
            }
        return n;
    }
};

TEST(TableDrawTest, TheTableInPlayShowsItsBallsBetweenTheScoreStripAndTheShotControls) {
    window_test::UseOffscreenDriverWithoutDisplay();
    auto dir = std::filesystem::temp_directory_path() / ("tambrell-table-draw-" + std::to_string(::getpid()));
    tambrell::RunOptions options;
    options.DataDir = (dir / "data").string();
    options.Seed = 4;
    options.Autoplay = true;
    options.AutoplaySkill = 1;
    const char* keep = std::getenv("TAMBRELL_TABLE_SHOT");
    if (keep) options.ScreenshotFile = keep;
    GameRun run(options);
    try {
        run.Start();
    } catch (const tambrell::StartupError& e) {
        std::filesystem::remove_all(dir);
        GTEST_SKIP() << "no window: " << e.what();
    }
    auto& engine = run.Engine();
    engine.SetVSyncCount(0);
    auto until = [&](const std::function<bool()>& done, double seconds) {
        double end = engine.GetTime().UnscaledTime() + seconds;
        while (!done() && engine.GetTime().UnscaledTime() < end) run.Frame();
        return done();
    };
    tambrell::StageSettings* stage = nullptr;
    tambrell::BallPower* power = nullptr;
    ASSERT_TRUE(until(
        [&] {
            stage = engine.FindComponent<tambrell::StageSettings>();
            power = engine.FindComponent<tambrell::BallPower>();
            // The first stage set up after sign-in.
            return stage && power && stage->Stage.MaxScore > 0 && power->ButtonMainGame.SetPositionButton &&
                   power->ButtonMainGame.SetPositionButton->ActiveInHierarchy();
        },
        30));
    // Every tier and every kind of launcher on the table; the bot aims.
    stage->SetStageSettings(10, 5000, 3, 2, 3, 2, 2, 1, 1, 1, 1);
    ASSERT_TRUE(until([&] { return power->ButtonMainGame.SetDirectionButton->ActiveInHierarchy(); }, 10));
    run.Frame();

    Frame f;
    int hook = engine.AddRenderHook([&] { f.Pixels = engine.GetRenderer()->ReadPixels(f.Width, f.Height); });
    run.Frame();
    engine.RemoveHook(hook);
    ASSERT_GT(f.Width, 0);
    if (keep) engine.GetRenderer()->SaveScreenshot(keep);

    // The table: cloth, rails, balls of five tiers, launchers, guides.
    EXPECT_GE(f.Colours(0.2f, 0.85f), 60u);
    EXPECT_GT(f.Near(0.3f, 0.7f, tambrell::content::palette::Felt, 60), f.Width * f.Height / 10);
    // The score strip's pills and the position button's colour at the bottom.
    EXPECT_GT(f.Near(0.9f, 1.0f, tambrell::content::palette::Deep, 12), f.Width * f.Height / 200);
    EXPECT_GT(f.Near(0.0f, 0.1f, tambrell::content::palette::Gold, 30), f.Width * f.Height / 200);
    run.Engine().Shutdown();
    std::filesystem::remove_all(dir);
}

} // namespace
