// The run report's table fields, read from a run that the bot plays from a
// stage chosen with the start-stage flag.
#include "app/lib/BotRun.h"
#include "app/lib/GameRun.h"
#include "data/DataSelf.h"
#include "data/UserData.h"
#include "gameplay/StageSettings.h"
#include "screens/GameScreen.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace tambrell;
namespace fs = std::filesystem;

namespace {

// One bot run is sampled three times: after its first frame, once the stage's settings are filled
// in, and when the stage has been won or lost. Each report is compared with values read elsewhere,
// from the live game screen or the stage table on disk. These fields must all read 0 while no
// table is up.
const char* const TABLE_FIELDS[] = {"stage",      "turn",       "score",        "targetScore",
                                    "stagesWon", "stagesLost", "ballsEscaped", "stuckTurns"};

// Stages count from 1 but the array from 0, so stage 3 reads element 2. A stage outside the table
// makes at() throw.
int TableTarget(int stage) {
    std::ifstream in(std::string(TAMBRELL_SOURCE_DIR) + "/assets/tables/StaticStage.json");
    return nlohmann::json::parse(in)["dataArray"].at(static_cast<size_t>(stage - 1))["Maxscore"].get<int>();
}

} // namespace

TEST(RunReportTest, TableFieldsFollowABotPlayedStageFromTheStartStage) {
    constexpr int STAGE = 3;
    std::string folder = (fs::temp_directory_path() / "tambrell-report-XXXXXX").string();
    // mkdtemp fills in the X's in place, so from here on the string holds the real path.
    ASSERT_NE(mkdtemp(folder.data()), nullptr);
    {
        RunOptions o = BotRunOptions(folder, STAGE, 1, 0.1, 3);
        GameRun run(o);
        run.Start();
        run.Frame();
        auto report = run.Report();
        EXPECT_EQ(report["scene"], "Splash");
        for (const char* field : TABLE_FIELDS) EXPECT_EQ(report[field], 0) << field << " on the splash";

        auto& time = run.Engine().GetTime();
        // The limit counts game time, not wall time. The condition is asked once more after the
        // loop, so one met on the very last frame still passes.
        auto runUntil = [&](auto condition, double seconds) {
            double end = time.GameTime() + seconds;
            while (!condition() && time.GameTime() < end) run.Frame();
            return condition();
        };
        // The null tests come first because the early frames may have no screen or settings yet.
        ASSERT_TRUE(runUntil([] { return GameScreen::Current() && GameScreen::Current()->StageSettings &&
                                         GameScreen::Current()->StageSettings->Stage.MaxScore > 0; },
                             120));
        report = run.Report();
        EXPECT_EQ(report["stage"], STAGE);
        EXPECT_EQ(report["turn"], 1);
        EXPECT_EQ(report["score"], 0);
        EXPECT_EQ(report["targetScore"], TableTarget(STAGE));
        EXPECT_EQ(DataSelf::GetInstance()->User()->CurrentStage, STAGE);

        ASSERT_TRUE(runUntil([] { return GameScreen::Current()->StagesWon() + GameScreen::Current()->StagesLost() > 0; },
                             30 * 60));
        // No frame runs between the wait and this report, so it and the rules describe the same
        // moment.
        report = run.Report();
        auto* rules = GameScreen::Current()->StageSettings.Get();
        bool won = report["stagesWon"] == 1;
        EXPECT_EQ(report["stagesWon"].get<int>() + report["stagesLost"].get<int>(), 1);
        EXPECT_EQ(report["stage"], STAGE);
        EXPECT_EQ(report["turn"], static_cast<int>(rules->TurnNow()));
        EXPECT_GE(report["turn"].get<int>(), 1);
        EXPECT_LE(report["turn"].get<int>(), rules->Stage.MaxTurn);
        EXPECT_GT(report["score"].get<long long>(), 0) << "the bot's shots scored nothing";
        // Checks both directions: a win below the target fails, and so does a loss at or above it.
        EXPECT_EQ(report["score"].get<long long>() >= TableTarget(STAGE), won) << report.dump();
        EXPECT_EQ(report["ballsEscaped"], rules->BallsEscaped);
        EXPECT_EQ(report["stuckTurns"], rules->StuckTurns);
        // Frame times: of the frames after the boot only, in rising order.
        auto frameMs = report["frameMs"];
        EXPECT_GT(frameMs["frames"].get<long long>(), 0);
        EXPECT_LT(frameMs["frames"].get<long long>(), report["frames"].get<long long>()) << "the boot counted";
        EXPECT_GT(frameMs["median"].get<double>(), 0);
        EXPECT_LE(frameMs["median"].get<double>(), frameMs["p95"].get<double>());
        EXPECT_LE(frameMs["p95"].get<double>(), frameMs["p99"].get<double>());
        run.Engine().Shutdown();
    }
    std::error_code ec;
    // The run was destroyed with the block above, before its folder goes.
    fs::remove_all(folder, ec);
}
