#include "data/StaticTables.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <map>
#include <numeric>
#include <set>

using nlohmann::json;
using namespace tambrell;

namespace {

json ReadAsset(const std::string& relative) {
    std::ifstream in(std::string(TAMBRELL_SOURCE_DIR) + "/assets/" + relative);
    EXPECT_TRUE(in) << relative;
    return json::parse(in);
}

// --- the committed tables ----------------------------------------------------

TEST(CommittedTables, StageTableHasOneRowPerStageOfTheCycle) {
    auto table = StaticStage::FromJson(ReadAsset("tables/StaticStage.json"), "tables/StaticStage.json");
    ASSERT_EQ(table.dataArray.size(), 100u);
    for (int i = 0; i < 100; ++i) {
        const auto& row = table.dataArray[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(row.Stage, i + 1);
        EXPECT_GT(row.Maxscore, 0); // the stage rules divide by it
        EXPECT_GE(row.Turn, 1);
        EXPECT_GE(row.Maxlaunch, 1);
        EXPECT_GT(row.Metal + row.Bronze + row.Silver + row.Gold + row.Diamond, 0);
        EXPECT_LE(row.Spinner + row.Fire + row.Ice, 5);
    }
}

TEST(CommittedTables, ScoreTableHasTheFiveContactRowsInOrder) {
    auto table = StaticScore::FromJson(ReadAsset("tables/StaticScore.json"), "tables/StaticScore.json");
    ASSERT_EQ(table.dataArray.size(), 5u);
    std::vector<std::string> types;
    for (const auto& row : table.dataArray) {
        types.push_back(row.Type);
        // Higher tiers are worth more on every kind of contact.
        EXPECT_LT(row.Metal, row.Bronze);
        EXPECT_LT(row.Bronze, row.Silver);
        EXPECT_LT(row.Silver, row.Gold);
        EXPECT_LT(row.Gold, row.Diamond);
    }
    EXPECT_EQ(types, (std::vector<std::string>{"BallHitBall", "BallHitWall", "SpinnerLauncher", "FireLauncher",
                                               "IceLauncher"}));
}

TEST(CommittedTables, GachaTableHasEveryItemOnceInItsOwnSlot) {
    auto table = StaticGacha::FromJson(ReadAsset("tables/StaticGacha.json"), "tables/StaticGacha.json");
    ASSERT_EQ(table.dataArray.size(), 25u);
    std::set<ItemId> seen;
    std::map<ItemTier, int> perTier;
    for (const auto& row : table.dataArray) {
        EXPECT_TRUE(seen.insert(row.ITEMID).second) << Enum::Name(row.ITEMID) << " twice";
        ++perTier[row.ITEMTIER];
        // The slot follows from the item's name range.
        auto name = Enum::Name(row.ITEMID);
        ItemType expected = name.starts_with("Ball")      ? ItemType::Ball
                            : name.starts_with("Trail")   ? ItemType::Trail
                            : name.starts_with("Field")   ? ItemType::Field
                            : name.starts_with("Spinner") ? ItemType::Spinner
                            : name.starts_with("Fire")    ? ItemType::Fire
                                                          : ItemType::Ice;
        EXPECT_EQ(row.ITEMTYPE, expected) << name;
    }
    // The draw picks uniformly within a tier: an empty tier would crash it.
    for (ItemTier tier : Enum::Values<ItemTier>()) EXPECT_GT(perTier[tier], 0) << Enum::Name(tier);
}

TEST(CommittedTables, TierTableIsInTierOrderAndAddsUpToAHundred) {
    auto table = StaticGachaTier::FromJson(ReadAsset("tables/StaticGachaTier.json"), "tables/StaticGachaTier.json");
    ASSERT_EQ(table.dataArray.size(), 5u);
    float sum = 0;
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(static_cast<int>(table.dataArray[i].ITEMTIER), i);
        EXPECT_GT(table.dataArray[i].Persentasi, 0.0f);
        sum += table.dataArray[i].Persentasi;
    }
    EXPECT_FLOAT_EQ(sum, 100.0f);
}

TEST(CommittedTables, SettingsPutEverySoundOnAChannelAndDescribeTheTutorial) {
    auto data = GameInitData::FromJson(ReadAsset("tables/GameInitData.json"), "tables/GameInitData.json");
    data.Initialize();
    for (Enum::Sound sound : Enum::Values<Enum::Sound>()) EXPECT_NO_THROW(data.GetAudioType(sound)) << Enum::Name(sound);
    EXPECT_EQ(data.GetAudioType(Enum::Sound::MainBGM), Enum::AudioSource::BGM);

    // Every excluded step is a real step of some section.
    ASSERT_FALSE(data.TutorialSectionStep.empty());
    for (int step : data.TutorialExcludeStepArray) {
        int section = step / 1000, pace = step % 1000;
        ASSERT_GE(section, 1);
        ASSERT_LE(section, static_cast<int>(data.TutorialSectionStep.size()));
        EXPECT_GE(pace, 1);
        EXPECT_LE(pace, data.TutorialSectionStep[section - 1]) << step;
    }
}

TEST(CommittedTables, CatalogueNamesEveryTableFontIconAndLanguage) {
    json catalog = ReadAsset("catalog.json");
    for (const char* key : {"GameInitData", "StaticGacha", "StaticGachaTier", "StaticStage", "StaticScore",
                            "Font_Calibri", "Font_Arial", "Font_Grafika", "Icon_VeskoCoin", "Localization_English",
                            "Localization_Indonesian"}) {
        SCOPED_TRACE(key);
        ASSERT_TRUE(catalog["assets"].contains(key));
        std::string path = catalog["assets"][key]["path"];
        std::ifstream file(std::string(TAMBRELL_SOURCE_DIR) + "/assets/" + path);
        EXPECT_TRUE(file) << path << " does not exist";
    }
}

// --- malformed input ---------------------------------------------------------

json StageCells(int stage) {
    return {{"Stage", stage}, {"Maxscore", 100}, {"Turn", 3},  {"Metal", 5},    {"Bronze", 0},
            {"Silver", 0},    {"Gold", 0},       {"Diamond", 0}, {"Spinner", 1}, {"Fire", 0},
            {"Ice", 0},       {"Maxlaunch", 1}};
}

json StageFile(json badRow, int at) {
    json rows = json::array();
    for (int i = 0; i < 3; ++i) rows.push_back(i == at ? badRow : StageCells(i + 1));
    return {{"SheetName", "s"}, {"WorksheetName", "w"}, {"dataArray", rows}};
}

struct BadStage {
    const char* name;
    json row;
    std::string column;
    std::string message;
};

TEST(MalformedTables, StageCellErrorsNameFileRowAndColumn) {
    auto with = [](const char* column, json value) {
        json row = StageCells(2);
        row[column] = value;
        return row;
    };
    json missing = StageCells(2);
    missing.erase("Ice");
    std::vector<BadStage> cases = {
        {"text for an int", with("Turn", "abc"), "Turn",
         "tables/StaticStage.json: row 1: column \"Turn\": expected a 32-bit integer, got \"abc\""},
        {"fraction for an int", with("Maxscore", 12.5), "Maxscore",
         "tables/StaticStage.json: row 1: column \"Maxscore\": expected a 32-bit integer, got 12.5"},
        {"beyond 32 bits", with("Maxscore", 4294967296LL), "Maxscore",
         "tables/StaticStage.json: row 1: column \"Maxscore\": expected a 32-bit integer, got 4294967296"},
        {"null", with("Gold", nullptr), "Gold",
         "tables/StaticStage.json: row 1: column \"Gold\": expected a 32-bit integer, got null"},
        {"missing column", missing, "Ice", "tables/StaticStage.json: row 1: column \"Ice\": missing"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            StaticStage::FromJson(StageFile(c.row, 1), "tables/StaticStage.json");
            ADD_FAILURE() << "accepted";
        } catch (const StaticTableError& e) {
            EXPECT_EQ(e.File(), "tables/StaticStage.json");
            EXPECT_EQ(e.Row(), 1);
            EXPECT_EQ(e.Column(), c.column);
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

TEST(MalformedTables, ShapeErrorsOfTheOtherTablesAndFiles) {
    struct Case {
        const char* name;
        std::function<void()> parse;
        std::string message;
    };
    json tierRow = {{"ITEMTIER", 0}, {"Persentasi", 45}, {"Dollar", 150}};
    std::vector<Case> cases = {
        {"file is an array", [] { StaticScore::FromJson(json::array(), "tables/StaticScore.json"); },
         "tables/StaticScore.json: expected a JSON object, got []"},
        {"dataArray not an array",
         [] { StaticGacha::FromJson({{"dataArray", 5}}, "tables/StaticGacha.json"); },
         "tables/StaticGacha.json: column \"dataArray\": expected an array, got 5"},
        {"row not an object",
         [] { StaticStage::FromJson({{"dataArray", {StageCells(1), 7}}}, "tables/StaticStage.json"); },
         "tables/StaticStage.json: row 1: expected an object, got 7"},
        {"enum out of range",
         [] {
             StaticGacha::FromJson({{"dataArray", {{{"ITEMID", 25}, {"ITEMTIER", 0}, {"ITEMTYPE", 0}}}}},
                                   "tables/StaticGacha.json");
         },
         "tables/StaticGacha.json: row 0: column \"ITEMID\": expected a value of ItemId (0..24), got 25"},
        {"float as text",
         [&] {
             json bad = tierRow;
             bad["Persentasi"] = "45%";
             StaticGachaTier::FromJson({{"dataArray", {tierRow, bad}}}, "tables/StaticGachaTier.json");
         },
         "tables/StaticGachaTier.json: row 1: column \"Persentasi\": expected a 32-bit float, got \"45%\""},
        {"score label not text",
         [] {
             StaticScore::FromJson({{"dataArray",
                                     {{{"Metal", 1}, {"Bronze", 2}, {"Silver", 3}, {"Gold", 4}, {"Diamond", 5},
                                       {"Type", 9}}}}},
                                   "tables/StaticScore.json");
         },
         "tables/StaticScore.json: row 0: column \"Type\": expected a text, got 9"},
        {"sound out of range",
         [] {
             GameInitData::FromJson({{"AudioTypeData", {{{"AudioSource", 1}, {"Sounds", {3, 17}}}}}},
                                    "tables/GameInitData.json");
         },
         "tables/GameInitData.json: row 0: column \"Sounds\": expected a value of Enum::Sound (0..16), got 17"},
        {"tutorial length not an int",
         [] { GameInitData::FromJson({{"TutorialSectionStep", {3, "two"}}}, "tables/GameInitData.json"); },
         "tables/GameInitData.json: column \"TutorialSectionStep\": expected a 32-bit integer, got \"two\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.parse();
            ADD_FAILURE() << "accepted";
        } catch (const StaticTableError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

TEST(MalformedTables, LenientWhereTheShapeAllowsIt) {
    // A missing array is an empty table; whole numbers written as floats (as
    // spreadsheet exports do) are whole numbers; an int is a valid float.
    auto empty = StaticStage::FromJson(json::object(), "t");
    EXPECT_TRUE(empty.dataArray.empty());
    EXPECT_EQ(empty.SheetName, "");

    json row = StageCells(1);
    row["Maxscore"] = 150.0;
    auto stage = StaticStage::FromJson({{"dataArray", {row}}}, "t");
    EXPECT_EQ(stage.dataArray[0].Maxscore, 150);

    auto tier = StaticGachaTier::FromJson({{"dataArray", {{{"ITEMTIER", 4}, {"Persentasi", 4}, {"Dollar", 700}}}}}, "t");
    EXPECT_EQ(tier.dataArray[0].ITEMTIER, ItemTier::Diamond);
    EXPECT_FLOAT_EQ(tier.dataArray[0].Persentasi, 4.0f);
}

// --- indexing rules ----------------------------------------------------------

TEST(StageLookup, WrapsEveryHundredStages) {
    StaticStage table;
    for (int i = 1; i <= 100; ++i) table.dataArray.push_back(StaticStageData{.Stage = i});
    struct Case {
        int stage, row, cycle;
    };
    for (auto [stage, row, cycle] : {Case{1, 0, 0}, Case{100, 99, 0}, Case{101, 0, 1}, Case{200, 99, 1},
                                     Case{201, 0, 2}, Case{250, 49, 2}, Case{1000, 99, 9}}) {
        SCOPED_TRACE(stage);
        StageRow found = LookupStage(table, stage);
        EXPECT_EQ(found.RowIndex, row);
        EXPECT_EQ(found.Cycle, cycle);
        EXPECT_EQ(found.Data, &table.dataArray[row]);
    }
    EXPECT_THROW(LookupStage(table, 0), std::invalid_argument);
    EXPECT_THROW(LookupStage(table, -5), std::invalid_argument);

    table.dataArray.resize(40);
    EXPECT_EQ(LookupStage(table, 140).RowIndex, 39);
    EXPECT_THROW(LookupStage(table, 41), std::out_of_range);
}

TEST(TutorialSteps, MovesToTheNextSectionAfterItsLastPace) {
    GameInitData data;
    data.TutorialSectionStep = {3, 2};
    std::vector<int> walked;
    int step = 1000; // where a restart puts the tutorial: pace 0 of section 1
    for (int i = 0; i < 6; ++i) walked.push_back(step = data.NextTutorialStep(step));
    EXPECT_EQ(walked, (std::vector<int>{1001, 1002, 1003, 2001, 2002, 3001}));
    // There is no section 3 to step within.
    EXPECT_THROW(data.NextTutorialStep(3001), std::out_of_range);
    EXPECT_THROW(data.NextTutorialStep(5), std::out_of_range);

    data.TutorialSectionStep = {0, 2};
    EXPECT_EQ(data.NextTutorialStep(1000), 2001); // an empty first section is skipped at once

    data.TutorialExcludeStepArray = {1002};
    EXPECT_TRUE(data.IsTutorialStepExcluded(1002));
    EXPECT_FALSE(data.IsTutorialStepExcluded(1001));
}

TEST(AudioGroups, FirstGroupWinsAndAnUnlistedSoundIsAnError) {
    GameInitData data;
    data.AudioTypeData = {{Enum::AudioSource::SFX, {Enum::Sound::BounceBall}},
                          {Enum::AudioSource::OneShot, {Enum::Sound::BounceBall, Enum::Sound::WinGame}}};
    EXPECT_EQ(data.GetAudioType(Enum::Sound::BounceBall), Enum::AudioSource::SFX);
    EXPECT_EQ(data.GetAudioType(Enum::Sound::WinGame), Enum::AudioSource::OneShot);
    try {
        data.GetAudioType(Enum::Sound::MainBGM);
        ADD_FAILURE() << "no error";
    } catch (const std::out_of_range& e) {
        EXPECT_NE(std::string(e.what()).find("MainBGM"), std::string::npos) << e.what();
    }
}

} // namespace
