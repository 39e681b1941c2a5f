// The desktop's link opener: it hands the link to the system's opener and
// returns at once, reaps the opener on a later poll (no zombie is left),
// and reports an opener that failed.
#include "engine/services/Device.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

class DesktopDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("tambrell-opener-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    /// A stand-in opener: a script that records its argument, sleeps and exits.
    std::string Opener(double sleepSeconds, int exitCode) {
        auto script = dir / ("opener-" + std::to_string(exitCode) + ".sh");
        std::ofstream(script) << "#!/bin/sh\nprintf '%s' \"$1\" > \"" << (dir / "argument").string() << "\"\nsleep "
                              << sleepSeconds << "\nexit " << exitCode << "\n";
        fs::permissions(script, fs::perms::owner_all);
        return script.string();
    }
    std::string Argument() const {
        std::ifstream in(dir / "argument");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    fs::path dir;
};

TEST_F(DesktopDeviceTest, AThreeSecondOpenerNeitherBlocksNorLeavesAZombie) {
    engine::DesktopDevice device(false, false, {});
    device.Opener = Opener(3, 0);
    std::vector<std::string> failed;
    device.OnOpenFailed = [&](const std::string& url) { failed.push_back(url); };

    auto start = Clock::now();
    ASSERT_TRUE(device.OpenUrl("https://example.org/a?b=1"));
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(100));
    EXPECT_EQ(device.RunningOpeners(), 1u);

    // Frames keep coming while the opener runs: each poll returns at once.
    int frames = 0;
    while (Clock::now() - start < std::chrono::seconds(4)) {
        auto before = Clock::now();
        device.Poll();
        EXPECT_LT(Clock::now() - before, std::chrono::milliseconds(50));
        ++frames;
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }
    EXPECT_GT(frames, 100);
    EXPECT_EQ(device.RunningOpeners(), 0u) << "reaped";
    // No child of this process is left, zombie or not.
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
    EXPECT_TRUE(failed.empty());
    EXPECT_EQ(Argument(), "https://example.org/a?b=1") << "one argument, no shell in between";
}

TEST_F(DesktopDeviceTest, RefusedLinksNeverStartAnOpenerAndAFailingOneIsReported) {
    engine::DesktopDevice device(false, false, {});
    device.Opener = Opener(0, 3);
    std::vector<std::string> failed;
    device.OnOpenFailed = [&](const std::string& url) { failed.push_back(url); };
    for (const char* url : {"file:///etc/passwd", "market://details?id=x", "javascript:x", "ftp://example.org/", ""}) {
        SCOPED_TRACE(url);
        EXPECT_FALSE(device.OpenUrl(url));
    }
    EXPECT_EQ(device.RunningOpeners(), 0u);

    ASSERT_TRUE(device.OpenUrl("mailto:player@example.org"));
    auto start = Clock::now();
    while (device.RunningOpeners() > 0 && Clock::now() - start < std::chrono::seconds(3)) {
        device.Poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(failed, std::vector<std::string>{"mailto:player@example.org"});

    device.Opener = (dir / "no-such-opener").string();
    EXPECT_FALSE(device.OpenUrl("https://example.org/")) << "an opener that cannot start fails at once";
}

} // namespace
