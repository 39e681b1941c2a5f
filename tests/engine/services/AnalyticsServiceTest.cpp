#include "engine/services/AnalyticsService.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

class DesktopAnalyticsTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("tambrell-analytics-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        root = dir;
    }
    void TearDown() override { fs::remove_all(root); }

    std::vector<nlohmann::json> Lines() const {
        std::vector<nlohmann::json> lines;
        std::ifstream in(dir / "analytics.jsonl");
        for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
        return lines;
    }

    fs::path dir;
    fs::path root; ///< removed after each test, whatever `dir` became
};

TEST_F(DesktopAnalyticsTest, WritesOnlyWhileInitialisedAndCollecting) {
    engine::DesktopAnalyticsService service(dir / "nested");
    dir /= "nested";
    service.HoldInitializationOnStartup();
    service.CustomEvent("early", {{"a", 1}});
    service.SetCollectionEnabled(true);
    service.CustomEvent("still-early", {{"a", 1}}); // enabled but not initialised
    EXPECT_FALSE(fs::exists(dir / "analytics.jsonl"));

    service.ResumeInitialization();
    service.CustomEvent("stage", {{"number", 0.1f}, {"Gold:Hit", 3}});
    service.SetCollectionEnabled(false);
    service.CustomEvent("after-optout", {});
    service.SetCollectionEnabled(true);
    service.CustomEvent("again", {});

    auto lines = Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["event"], "stage");
    EXPECT_EQ(lines[0]["parameters"], (nlohmann::json{{"number", 0.1}, {"Gold:Hit", 3.0}}));
    EXPECT_TRUE(lines[0]["time"].is_string());
    EXPECT_EQ(lines[1]["event"], "again");
}

TEST_F(DesktopAnalyticsTest, DataPageIsTheEventFileOnceThereIsOne) {
    engine::DesktopAnalyticsService service(dir);
    std::string url, failure;
    service.RequestDataPage([&](const std::string& u) { url = u; }, [&](const std::string& f) { failure = f; });
    EXPECT_TRUE(url.empty());
    EXPECT_FALSE(failure.empty());

    service.ResumeInitialization();
    service.CustomEvent("e", {});
    failure.clear();
    service.RequestDataPage([&](const std::string& u) { url = u; }, [&](const std::string& f) { failure = f; });
    EXPECT_EQ(url, "file://" + fs::absolute(dir / "analytics.jsonl").string());
    EXPECT_TRUE(failure.empty());
}

TEST_F(DesktopAnalyticsTest, DeletingTheLocalEventsRemovesTheFileAndCollectingGoesOn) {
    engine::DesktopAnalyticsService service(dir);
    EXPECT_TRUE(service.KeepsEventsLocally());
    std::string reason;
    EXPECT_TRUE(service.DeleteLocalEvents(reason)) << "nothing collected yet counts as deleted";

    service.ResumeInitialization();
    service.CustomEvent("stage", {});
    ASSERT_TRUE(fs::exists(service.EventFile()));
    EXPECT_TRUE(service.DeleteLocalEvents(reason)) << reason;
    EXPECT_FALSE(fs::exists(service.EventFile()));
    // With consent still given, the next event starts a new file.
    service.CustomEvent("after", {});
    ASSERT_EQ(Lines().size(), 1u);
    EXPECT_EQ(Lines()[0]["event"], "after");

    // A folder in the file's place cannot be removed as a file: said, not hidden.
    fs::remove(service.EventFile());
    fs::create_directories(service.EventFile() / "child");
    EXPECT_FALSE(service.DeleteLocalEvents(reason));
    EXPECT_NE(reason.find("analytics.jsonl"), std::string::npos) << reason;
}

} // namespace
