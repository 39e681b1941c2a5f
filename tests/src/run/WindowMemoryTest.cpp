// The window's place and size between runs: kept per shape, and a damaged or
// absurd file gives the default window (with a warning naming the file),
// never a window nobody can see.
#include "app/lib/WindowMemory.h"
#include "engine/core/Log.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

using tambrell::WindowMemory;

namespace {

// Saves and loads window rectangles in a fresh temporary folder for each test. The first test
// keeps two shapes side by side and replaces one of them; the second feeds Load damaged files and
// expects no rectangle and a log line with the file's path. Write plants the raw text under the
// name that WindowMemory itself uses.
class WindowMemoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "window-memory-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        _dir = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(_dir); }
    void Write(const std::string& text) { std::ofstream(_dir / WindowMemory::FILE_NAME) << text; }
    std::filesystem::path _dir;
};

} // namespace

TEST_F(WindowMemoryTest, EachShapeKeepsItsOwnPlaceAndSize) {
    EXPECT_FALSE(WindowMemory::Load(_dir, "portrait")) << "nothing kept yet";
    ASSERT_TRUE(WindowMemory::Save(_dir, "portrait", {437, 40, 405, 720}));
    ASSERT_TRUE(WindowMemory::Save(_dir, "television", {10, 20, 960, 540}));
    // A negative x is a valid place, as on a screen to the left of the main one, and must come
    // back unchanged.
    ASSERT_TRUE(WindowMemory::Save(_dir, "portrait", {-30, 60, 360, 640}));
    auto portrait = WindowMemory::Load(_dir, "portrait");
    auto tv = WindowMemory::Load(_dir, "television");
    ASSERT_TRUE(portrait && tv);
    EXPECT_EQ(*portrait, (engine::ScreenRect{-30, 60, 360, 640}));
    EXPECT_EQ(*tv, (engine::ScreenRect{10, 20, 960, 540})) << "saving one shape keeps the other";
    // No temporary file may stay behind once a save has succeeded.
    EXPECT_FALSE(std::filesystem::exists(_dir / "window.json.tmp"));
}

TEST_F(WindowMemoryTest, ABadFileGivesTheDefaultWindowAndSaysWhichFile) {
    // Broken JSON, wrong kinds of value and a missing member, but also sound JSON with absurd
    // sizes: a width of 10 and a height of 99999999999, which is more than 32 bits can hold.
    const char* bad[] = {
        "{ not json",
        "[1, 2]",
        R"({"portrait": {"x": 1, "y": 2, "width": 400}})",
        R"({"portrait": {"x": 1, "y": 2, "width": "wide", "height": 700}})",
        R"({"portrait": {"x": 1, "y": 2, "width": 10, "height": 700}})",
        R"({"portrait": {"x": 1, "y": 2, "width": 400, "height": 99999999999}})",
        R"({"portrait": 7})",
    };
    for (const char* text : bad) {
        Write(text);
        // A new capture for each text, so a warning about an earlier one cannot satisfy this
        // check.
        engine::LogCapture log;
        EXPECT_FALSE(WindowMemory::Load(_dir, "portrait")) << text;
        EXPECT_TRUE(log.Contains((_dir / "window.json").string())) << text << "\n" << log.All();
    }
    // Saving over a damaged file replaces it with a sound one.
    ASSERT_TRUE(WindowMemory::Save(_dir, "portrait", {1, 2, 400, 700}));
    EXPECT_EQ(*WindowMemory::Load(_dir, "portrait"), (engine::ScreenRect{1, 2, 400, 700}));
}
