// The real binary in a real window (under the X server of the test run, or
// SDL's offscreen driver without one): its screenshot shows the splash.
#include <gtest/gtest.h>

#include <stb_image.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <unistd.h>
#include <string>

namespace {

int RunCommand(const std::string& cmd) { return std::system(cmd.c_str()); }

} // namespace

TEST(WindowTest, TheSplashIsDrawnAndScreenshotted) {
    auto dir = std::filesystem::temp_directory_path() / ("tambrell-window-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    auto png = dir / "s.png";
    std::string env = std::getenv("DISPLAY") ? "" : "SDL_VIDEODRIVER=offscreen ";
    // The GL driver's own allocations outlive the process's teardown; under a
    // sanitizer build they are not ours to report.
    env += "ASAN_OPTIONS=detect_leaks=0 ";
    std::string cmd = env + TAMBRELL_GAME_BINARY + std::string(" --seconds 3 --log-level warning --data-dir ") +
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
