// `cmake --install` into an empty prefix gives a tree that runs on its own:
// the game started from / finds the data beside its executable (even after
// the whole tree is moved), and the desktop pieces are where desktops look
// for them, each valid by its own validator when that is installed.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <stb_image.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Gives the command's exit code, or -1 when it did not end by itself, for example on a signal. A
// crash thus cannot pass for the 0 that the checks expect.
int Shell(const std::string& cmd) {
    int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The shell's own lookup exits 0 when the name is found. The validators are optional, and a check
// whose tool is not installed is left out.
bool HaveCommand(const std::string& name) { return Shell("command -v " + name + " >/dev/null 2>&1") == 0; }

std::string ReadAll(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

TEST(InstallTest, AnInstalledTreeRunsFromAnywhereAndCarriesTheDesktopPieces) {
    // The process id keeps parallel runs apart, and the removal clears what an earlier run with
    // the same id may have left.
    auto root = fs::temp_directory_path() / ("tambrell-install-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root);
    auto prefix = root / "prefix";
    // Both output streams go to a file, so a failing install can show its own messages in the test
    // report.
    ASSERT_EQ(Shell(std::string(TAMBRELL_CMAKE) + " --install " + TAMBRELL_BUILD_DIR + " --prefix " + prefix.string() +
                  " >" + (root / "install.log").string() + " 2>&1"),
              0)
        << ReadAll(root / "install.log");

    const std::string id = "com.tambrell.game";
    for (const char* program : {"tambrell", "tambrell-save", "tambrell-sim", "tambrell-devserver"}) {
        EXPECT_TRUE(fs::exists(prefix / "bin" / program)) << program;
        EXPECT_TRUE(fs::exists(prefix / "share/man/man1" / (std::string(program) + ".1"))) << program;
    }
    for (const char* data : {"share/tambrell/assets/catalog.json", "share/tambrell/config/tambrell.json",
                             "share/tambrell/assets/fonts/LICENSE-Comfortaa.txt"})
        EXPECT_TRUE(fs::exists(prefix / data)) << data;
    for (int size : {48, 128, 256}) {
        auto png = prefix / "share/icons/hicolor" / (std::to_string(size) + "x" + std::to_string(size)) / "apps" /
                   (id + ".png");
        // Reads the size from the image header without decoding the pixels; the size must match
        // the directory the icon lies in.
        int w = 0, h = 0, n = 0;
        ASSERT_TRUE(stbi_info(png.c_str(), &w, &h, &n)) << png;
        EXPECT_EQ(w, size);
        EXPECT_EQ(h, size);
    }
    EXPECT_NE(ReadAll(prefix / "share/icons/hicolor/scalable/apps" / (id + ".svg")).find("<svg"), std::string::npos);
    auto desktop = prefix / "share/applications" / (id + ".desktop");
    auto metainfo = prefix / "share/metainfo" / (id + ".metainfo.xml");
    ASSERT_TRUE(fs::exists(desktop));
    ASSERT_TRUE(fs::exists(metainfo));
    if (HaveCommand("desktop-file-validate")) {
        EXPECT_EQ(Shell("desktop-file-validate " + desktop.string()), 0);
    }
    if (HaveCommand("appstreamcli")) {
        EXPECT_EQ(Shell("appstreamcli validate --no-net " + metainfo.string() + " >/dev/null"), 0);
    }
    if (HaveCommand("man")) {
        for (const char* page : {"tambrell", "tambrell-save", "tambrell-sim", "tambrell-devserver"}) {
            auto err = root / "man.err";
            // Formatting warnings go to stderr and need not change the exit code, so the page has
            // to pass both checks: exit 0 and an empty error file.
            EXPECT_EQ(Shell("man --warnings -l " + (prefix / "share/man/man1" / (std::string(page) + ".1")).string() +
                            " >/dev/null 2>" + err.string()),
                      0);
            EXPECT_EQ(ReadAll(err), "") << page;
        }
    }

    // The whole tree moved elsewhere still runs, started from /, with its own
    // data (not the source tree's).
    auto moved = root / "moved";
    // Both paths lie under the same root, so this is a plain rename. Afterwards nothing exists at
    // the install prefix, and a path fixed at install time would lead nowhere.
    fs::rename(prefix, moved);
    auto report = root / "r.json", log = root / "run.log";
    // The leak setting matters just to a build with AddressSanitizer, where leaks reported at exit
    // would otherwise change the exit code.
    ASSERT_EQ(Shell("cd / && ASAN_OPTIONS=detect_leaks=0 " + (moved / "bin/tambrell").string() +
                  " --headless --autoplay --seconds 60 --log-level debug --report " + report.string() + " >" +
                  log.string() + " 2>&1"),
              0)
        << ReadAll(log).substr(0, 4000);
    // Exit code 0 does not tell which data was loaded. This line of the log has to name the moved
    // directory.
    EXPECT_NE(ReadAll(log).find("shipped data from " + (moved / "share/tambrell").string()), std::string::npos);
    auto r = nlohmann::json::parse(ReadAll(report));
    EXPECT_EQ(r["scene"], "Game");
    EXPECT_EQ(r["errors"], 0);
    EXPECT_EQ(Shell("cd / && " + (moved / "bin/tambrell-save").string() + " --help >/dev/null"), 0);
    // A failed ASSERT returns before this point and leaves the tree and its logs to look at.
    fs::remove_all(root);
}
