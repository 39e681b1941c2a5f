// Without a display the game does not run invisibly: it says so in one line,
// with the way to run headless, and exits 1. A video driver named through
// SDL's own variable is still the user's to choose.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

struct Outcome {
    int Code = -1;
    std::string Err;
};

Outcome RunGame(const std::string& env, const std::filesystem::path& dir) {
    auto err = dir / "stderr";
    std::string cmd = "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER " + env + " " + TAMBRELL_GAME_BINARY +
                      " --seconds 2 --log-level warning --data-dir " + (dir / "data").string() + " 2>" + err.string() +
                      " >/dev/null";
    int status = std::system(cmd.c_str());
    Outcome o;
    o.Code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream in(err);
    std::stringstream text;
    text << in.rdbuf();
    o.Err = text.str();
    return o;
}

} // namespace

TEST(NoDisplayTest, WithoutADisplayTheGameSaysSoInOneLineAndExitsOne) {
    auto dir = std::filesystem::temp_directory_path() / ("tambrell-nodisplay-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    struct Case {
        const char* env;
        const char* says;
    } cases[] = {
        {"", "neither DISPLAY nor WAYLAND_DISPLAY is set"},
        // An X server that is not there (display 99 of a machine without one).
        {"DISPLAY=:99", "nothing answers at DISPLAY=:99"},
        {"SDL_VIDEODRIVER=nosuchdriver", "SDL_VIDEODRIVER=nosuchdriver"},
    };
    for (auto& c : cases) {
        if (std::string(c.env) == "DISPLAY=:99" && std::filesystem::exists("/tmp/.X11-unix/X99")) continue;
        auto o = RunGame(c.env, dir);
        EXPECT_EQ(o.Code, 1) << c.env << "\n" << o.Err;
        EXPECT_NE(o.Err.find("tambrell: there is no display"), std::string::npos) << o.Err;
        EXPECT_NE(o.Err.find(c.says), std::string::npos) << o.Err;
        EXPECT_NE(o.Err.find("--headless"), std::string::npos) << o.Err;
        EXPECT_EQ(o.Err.find('\n'), o.Err.size() - 1) << "one line:\n" << o.Err;
    }
    // Named by the user, the offscreen driver is used (no X server needed).
    auto o = RunGame("SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0", dir);
    EXPECT_EQ(o.Code, 0) << o.Err;
    std::filesystem::remove_all(dir);
}
