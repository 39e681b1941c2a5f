// The real binary in a real window (under the X server of the test run, or
// SDL's offscreen driver without one): its screenshot shows the splash. On
// an X server of a known size, the first window fits the screen and the next
// run opens where the last one was left; and F11 takes the window to full
// screen and back, with the real window (not only SDL's idea of it) following,
// also without a window manager.
#include "engine/core/Engine.h"
#include "engine/render/Renderer.h"
#include "engine/render/Window.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <stb_image.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <unistd.h>
#include <string>

namespace {

int RunCommand(const std::string& cmd) { return std::system(cmd.c_str()); }

bool HaveCommand(const std::string& name) { return RunCommand("command -v " + name + " >/dev/null 2>&1") == 0; }

/// Width and height of a PNG; 0x0 when it cannot be read.
std::pair<int, int> PngSize(const std::filesystem::path& png) {
    int w = 0, h = 0, n = 0;
    if (!stbi_info(png.c_str(), &w, &h, &n)) return {0, 0};
    return {w, h};
}

} // namespace

TEST(WindowTest, TheSplashIsDrawnAndScreenshotted) {
    auto dir = std::filesystem::temp_directory_path() / ("tambrell-window-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    auto png = dir / "s.png";
    std::string env = std::getenv("DISPLAY") ? "" : "SDL_VIDEODRIVER=offscreen ";
    // The GL driver's own allocations outlive the process's teardown; under a
    // sanitizer build they are not ours to report.
    env += "ASAN_OPTIONS=detect_leaks=0 ";
    std::string cmd = env + TAMBRELL_GAME_BINARY + std::string(" --seconds 3 --window-size 540x960 --log-level warning --data-dir ") +
                      (dir / "data").string() + " --screenshot " + png.string() + " --report " +
                      (dir / "r.json").string();
    ASSERT_EQ(RunCommand(cmd), 0) << cmd;
    int w = 0, h = 0, n = 0;
    unsigned char* px = stbi_load(png.c_str(), &w, &h, &n, 3);
    ASSERT_NE(px, nullptr);
    EXPECT_EQ(w, 540);
    EXPECT_EQ(h, 960);
    // Not black, not one flat colour: the background and the logo's colours.
    std::set<unsigned> colours;
    long bright = 0;
    for (int i = 0; i < w * h; ++i) {
        unsigned c = (px[i * 3] << 16) | (px[i * 3 + 1] << 8) | px[i * 3 + 2];
        colours.insert(c & 0xF0F0F0);
        if (px[i * 3] + px[i * 3 + 1] + px[i * 3 + 2] > 200) ++bright;
    }
    stbi_image_free(px);
    EXPECT_GE(colours.size(), 3u);
    EXPECT_GT(bright, w * h / 50); // the logo, well lit
    std::filesystem::remove_all(dir);
}

TEST(WindowTest, TheFirstWindowFitsTheScreenAndTheNextOpensWhereItWasLeft) {
    if (!HaveCommand("xvfb-run")) GTEST_SKIP() << "needs xvfb-run for an X server of a known size";
    auto dir = std::filesystem::temp_directory_path() / ("tambrell-fit-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    // The screenshots' folder must exist before the run: the game checks it at start.
    std::filesystem::create_directories(dir);
    auto data = dir / "data";
    auto run = [&](const std::string& png) {
        // A screen of 1280x800 and no window manager, as a small laptop's.
        std::string cmd = "env -u SDL_VIDEODRIVER ASAN_OPTIONS=detect_leaks=0 xvfb-run -a -s '-screen 0 1280x800x24' " +
                          std::string(TAMBRELL_GAME_BINARY) + " --seconds 2 --log-level warning --data-dir " +
                          data.string() + " --screenshot " + (dir / png).string();
        return RunCommand(cmd);
    };
    ASSERT_EQ(run("first.png"), 0);
    // At most 90 % of the 800 lines, in the portrait shape of 540x960.
    EXPECT_EQ(PngSize(dir / "first.png"), (std::pair{405, 720}));
    auto kept = nlohmann::json::parse(std::ifstream(data / "window.json"));
    EXPECT_EQ(kept["portrait"]["width"], 405);
    EXPECT_EQ(kept["portrait"]["height"], 720);

    // The player moved and resized it: the next run opens there.
    std::ofstream(data / "window.json") << R"({"portrait": {"x": 30, "y": 20, "width": 360, "height": 640}})";
    ASSERT_EQ(run("second.png"), 0);
    EXPECT_EQ(PngSize(dir / "second.png"), (std::pair{360, 640}));
    kept = nlohmann::json::parse(std::ifstream(data / "window.json"));
    EXPECT_EQ(kept["portrait"], nlohmann::json::parse(R"({"x": 30, "y": 20, "width": 360, "height": 640})"));

    // Larger than the screen (another monitor then): kept within it.
    std::ofstream(data / "window.json") << R"({"portrait": {"x": 0, "y": 0, "width": 600, "height": 1200}})";
    ASSERT_EQ(run("third.png"), 0);
    EXPECT_EQ(PngSize(dir / "third.png"), (std::pair{400, 800}));
    std::filesystem::remove_all(dir);
}

TEST(WindowTest, F11GoesToFullScreenAndBackWithTheRealWindowFollowing) {
    if (!std::getenv("DISPLAY") || (std::getenv("SDL_VIDEODRIVER") && std::string(std::getenv("SDL_VIDEODRIVER")) != "x11"))
        GTEST_SKIP() << "needs an X server";
    engine::EngineConfig config;
    config.Headless = false;
    config.WindowWidth = 405;
    config.WindowHeight = 720;
    engine::Engine e(config);
    try {
        e.OpenWindow();
    } catch (const std::exception& ex) {
        GTEST_SKIP() << "no window: " << ex.what();
    }
    e.SetVSyncCount(0);
    e.RegisterScene(0, {"Empty", [](engine::Scene&) {}, {}});
    e.LoadScene(0);
    e.GetRenderer()->ClearColor = {1, 0, 0, 1};
    std::vector<std::uint8_t> pixels;
    int w = 0, h = 0;
    e.AddRenderHook([&] { pixels = e.GetRenderer()->ReadPixels(w, h); });
    SDL_Rect display{};
    ASSERT_EQ(SDL_GetDisplayBounds(0, &display), 0);

    auto pressF11 = [&] {
        SDL_Event key{};
        key.type = SDL_KEYDOWN;
        key.key.keysym.sym = SDLK_F11;
        SDL_PushEvent(&key);
        key.type = SDL_KEYUP;
        SDL_PushEvent(&key);
        for (int i = 0; i < 20; ++i) {
            e.RunFrame();
            SDL_Delay(5);
        }
    };
    // Every pixel the frame reads back is the clear colour: the drawing
    // fills the window that is really there, corners included.
    auto filled = [&] {
        if (w <= 0 || h <= 0 || pixels.size() != static_cast<std::size_t>(w) * h * 4) return false;
        for (std::size_t i : {std::size_t{0}, static_cast<std::size_t>(w - 1), static_cast<std::size_t>(w) * (h - 1),
                              static_cast<std::size_t>(w) * h - 1})
            if (pixels[i * 4] < 200 || pixels[i * 4 + 1] > 50) return false;
        return true;
    };
    for (int i = 0; i < 5; ++i) e.RunFrame();
    const auto before = e.GetWindow()->Geometry();
    ASSERT_EQ(e.ScreenWidth(), 405);
    ASSERT_TRUE(filled());

    pressF11();
    EXPECT_TRUE(e.GetWindow()->Fullscreen());
    EXPECT_EQ(e.ScreenWidth(), display.w);
    EXPECT_EQ(e.ScreenHeight(), display.h);
    EXPECT_EQ(w, display.w);
    EXPECT_TRUE(filled()) << "the full-screen frame covers the display, not the old window";
    EXPECT_EQ(e.GetWindow()->Geometry(), before) << "full screen remembers where to go back to";

    pressF11();
    EXPECT_FALSE(e.GetWindow()->Fullscreen());
    EXPECT_EQ(e.ScreenWidth(), 405);
    EXPECT_EQ(e.ScreenHeight(), 720);
    EXPECT_EQ(e.GetWindow()->Geometry(), before) << "back at the same place and size";
    EXPECT_TRUE(filled());

    // And once more: the second round trip is like the first.
    pressF11();
    EXPECT_EQ(e.ScreenWidth(), display.w);
    EXPECT_TRUE(filled());
    pressF11();
    EXPECT_EQ(e.ScreenWidth(), 405);
    EXPECT_TRUE(filled());
}
