// The simulator and the run report's table fields: the binaries as a
// developer runs them, and one run in-process played by the bot.
#include "app/lib/GameRun.h"
#include "data/DataStatic.h"
#include "engine/net/ScriptedHttpClient.h"
#include "engine/services/AnalyticsService.h"
#include "engine/services/Device.h"
#include "engine/services/GameServices.h"
#include "screens/GameScreen.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sys/wait.h>
#include <unistd.h>

using namespace tambrell;
namespace fs = std::filesystem;

namespace {

struct Folder {
    fs::path Path;
    Folder() {
        std::string pattern = (fs::temp_directory_path() / "tambrell-simtest-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("no temporary folder");
        Path = pattern;
    }
    ~Folder() {
        std::error_code ec;
        fs::remove_all(Path, ec);
    }
};

struct Outcome {
    int Code = -1;
    std::string Out, Err;
};

std::string Slurp(const fs::path& p) {
    std::ifstream in(p);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

Outcome RunBinary(const std::string& binary, const std::string& args) {
    Folder f;
    std::string cmd = binary + " " + args + " >" + (f.Path / "out").string() + " 2>" + (f.Path / "err").string();
    int status = std::system(cmd.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, Slurp(f.Path / "out"), Slurp(f.Path / "err")};
}

/// Maxscore of a stage's row, read from the committed table.
int TableTarget(int stage) {
    std::ifstream in(std::string(TAMBRELL_SOURCE_DIR) + "/assets/tables/StaticStage.json");
    auto rows = nlohmann::json::parse(in)["dataArray"];
    return rows.at(static_cast<size_t>(stage - 1))["Maxscore"].get<int>();
}

} // namespace

TEST(SimTest, BadArgumentsAreRefusedNamingTheFlag) {
    Folder files;
    const auto overflow = (files.Path / "overflow.json").string();
    std::ofstream(overflow) << R"({"URL_BASE":1e999})";
    struct Case {
        const char* binary;
        std::string args;
        const char* says;
    };
    const Case cases[] = {
        {TAMBRELL_SIM_BINARY, "--runs 2", "--stages"},
        {TAMBRELL_SIM_BINARY, "--stages 5-2", "--stages: expected A-B"},
        {TAMBRELL_SIM_BINARY, "--stages 0-3", "--stages: expected A-B"},
        {TAMBRELL_SIM_BINARY, "--stages 1-x", "--stages: expected A-B"},
        {TAMBRELL_SIM_BINARY, "--stages 1-2 --runs 0", "--runs"},
        {TAMBRELL_SIM_BINARY, "--stages 1-2 --skill 1.5", "--skill"},
        {TAMBRELL_SIM_BINARY, "--stages 1-2 --jobs 0", "--jobs"},
        {TAMBRELL_SIM_BINARY, "--stages 1-2 --dt 0.5", "--dt"},
        {TAMBRELL_SIM_BINARY, "--stages 1-2 --attempts", "--attempts"},
        {TAMBRELL_GAME_BINARY, "--headless --frames 1 --stage 0", "--stage: the stage must be 1 or more"},
        {TAMBRELL_GAME_BINARY, "--headless --frames 1 --stage -4", "--stage"},
        {TAMBRELL_GAME_BINARY, "--headless --frames abc", "--frames: expected a positive whole number, got \"abc\""},
        {TAMBRELL_GAME_BINARY, "--headless --frames 1.5", "--frames: expected a positive whole number"},
        {TAMBRELL_GAME_BINARY, "--headless --frames 0", "--frames: expected a positive whole number"},
        // Checked before the run, not when the result is written at its end.
        {TAMBRELL_GAME_BINARY, "--headless --frames 1 --report /no/such/folder/r.json",
         "--report: the folder /no/such/folder does not exist"},
        {TAMBRELL_GAME_BINARY, "--frames 1 --screenshot /no/such/folder/s.png",
         "--screenshot: the folder /no/such/folder does not exist"},
        {TAMBRELL_GAME_BINARY, "--headless --frames 1 --config " + overflow,
         "overflow.json: key \"URL_BASE\": not valid JSON (number overflow"},
    };
    for (const auto& c : cases) {
        auto r = RunBinary(c.binary, c.args);
        EXPECT_EQ(r.Code, 2) << c.args << "\n" << r.Err;
        EXPECT_NE(r.Err.find(c.says), std::string::npos) << c.args << "\n" << r.Err;
        EXPECT_EQ(r.Out, "") << c.args;
        EXPECT_EQ(std::count(r.Err.begin(), r.Err.end(), '\n'), r.Err.find("--help") == std::string::npos ? 1 : 2)
            << "one line of error: " << r.Err;
    }
    for (const char* binary : {TAMBRELL_SIM_BINARY, TAMBRELL_GAME_BINARY}) {
        auto r = RunBinary(binary, "--version");
        EXPECT_EQ(r.Code, 0) << binary << "\n" << r.Err;
        EXPECT_NE(r.Out.find("0.1.0"), std::string::npos) << r.Out;
    }
}

// Two stages, two attempts each, on two workers: every attempt comes back
// once, the per-stage figures are the means of the attempts, and the same seed
// on one worker gives the same attempts.
TEST(SimTest, TinyRunAggregatesItsAttemptsWhateverTheWorkers) {
    const std::string args = "--stages 1-2 --runs 2 --seed 11 --json --attempts --jobs ";
    auto two = RunBinary(TAMBRELL_SIM_BINARY, args + "2");
    ASSERT_EQ(two.Code, 0) << two.Err;
    auto j = nlohmann::json::parse(two.Out);
    EXPECT_TRUE(j["failures"].empty()) << j["failures"].dump();
    auto attempts = j["attempts"];
    ASSERT_EQ(attempts.size(), 4u) << attempts.dump();
    std::map<int, std::vector<nlohmann::json>> byStage;
    for (auto& a : attempts) byStage[a["stage"].get<int>()].push_back(a);
    ASSERT_EQ(byStage.size(), 2u);
    ASSERT_EQ(j["stages"].size(), 2u);
    for (auto& row : j["stages"]) {
        int stage = row["stage"].get<int>();
        auto& list = byStage[stage];
        ASSERT_EQ(list.size(), 2u) << "stage " << stage;
        EXPECT_EQ(list[0]["run"], 0);
        EXPECT_EQ(list[1]["run"], 1);
        double wins = 0, turns = 0, score = 0, ratio = 0, timeouts = 0;
        for (auto& a : list) {
            EXPECT_EQ(a["target"].get<int>(), TableTarget(stage)) << a.dump();
            EXPECT_GE(a["turns"].get<int>(), 1) << a.dump();
            EXPECT_GT(a["gameSeconds"].get<double>(), 0) << a.dump();
            // A stage ends won exactly when the score reached the target.
            if (!a["timedOut"].get<bool>()) {
                EXPECT_EQ(a["won"].get<bool>(), a["score"].get<long long>() >= a["target"].get<int>()) << a.dump();
            }
            wins += a["won"].get<bool>();
            timeouts += a["timedOut"].get<bool>();
            turns += a["turns"].get<int>();
            score += a["score"].get<double>();
            ratio += a["score"].get<double>() / a["target"].get<double>();
        }
        EXPECT_EQ(row["attempts"], 2);
        EXPECT_DOUBLE_EQ(row["winRate"].get<double>(), wins / 2);
        EXPECT_DOUBLE_EQ(row["meanTurns"].get<double>(), turns / 2);
        EXPECT_DOUBLE_EQ(row["meanScore"].get<double>(), score / 2);
        EXPECT_DOUBLE_EQ(row["meanScoreRatio"].get<double>(), ratio / 2);
        EXPECT_EQ(row["timedOut"].get<double>(), timeouts);
    }
    EXPECT_NE(attempts[0]["seed"], attempts[1]["seed"]);

    auto one = RunBinary(TAMBRELL_SIM_BINARY, args + "1");
    ASSERT_EQ(one.Code, 0) << one.Err;
    auto again = nlohmann::json::parse(one.Out)["attempts"];
    ASSERT_EQ(again.size(), attempts.size());
    for (size_t i = 0; i < attempts.size(); ++i) {
        auto a = attempts[i], b = again[i];
        a.erase("realSeconds");
        b.erase("realSeconds");
        EXPECT_EQ(a, b) << "attempt " << i;
    }
}

// Each worker boots one game and plays every attempt in a copy of it, or,
// once it knows how far the set-up goes without a draw, in a copy of a stage
// copy (the first worker plays two attempts a stage): the attempts come out
// exactly as games booted for each of them alone play them, whatever
// attempts the copies played before (two workers against one, stages with
// and without launchers, the contacts either way).
TEST(SimTest, AttemptsInTheBootedGameMatchFreshBoots) {
    for (const std::string contacts : {"", " --general-contacts"}) {
        const std::string args = "--stages 9-11 --runs 3 --seed 5 --json --attempts" + contacts;
        auto reused = RunBinary(TAMBRELL_SIM_BINARY, args + " --jobs 2");
        auto fresh = RunBinary(TAMBRELL_SIM_BINARY, args + " --jobs 1 --fresh-boot");
        ASSERT_EQ(reused.Code, 0) << reused.Err;
        ASSERT_EQ(fresh.Code, 0) << fresh.Err;
        auto a = nlohmann::json::parse(reused.Out)["attempts"];
        auto b = nlohmann::json::parse(fresh.Out)["attempts"];
        ASSERT_EQ(a.size(), 9u) << reused.Out;
        ASSERT_EQ(b.size(), a.size()) << fresh.Out;
        for (size_t i = 0; i < a.size(); ++i) {
            a[i].erase("realSeconds");
            b[i].erase("realSeconds");
            EXPECT_EQ(a[i], b[i]) << "attempt " << i << contacts;
        }
    }
}
