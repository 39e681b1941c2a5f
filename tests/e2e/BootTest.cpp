// The game boots headless through the harness as a player would start it:
// splash, boot chain, game scene; across restarts on one data folder.
#include "GameHarness.h"

#include "core/Manager.h"
#include "boot/SplashScreen.h"
#include "data/DataSelf.h"
#include "data/DataStatic.h"
#include "data/PlayerPrefManager.h"
#include "data/RecordReader.h"
#include "engine/core/Log.h"
#include "screens/GameScreen.h"
#include "crypto/Encryption.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace tambrell;
using tambrell::test::GameHarness;
using tambrell::test::HarnessOptions;
using engine::LogCapture;
using engine::LogLevel;

// Plays whole boots of the game through the harness and checks what they leave behind in the
// singletons, the scene and the log. A test builds a GameHarness, calls Boot, then steps frames
// until the game scene is reached, the player is signed in, or a time has passed in which a good
// boot would have finished. Assets are spoilt between Boot and the first frames, before the chain
// loads them, and stored records only while no game is running. Singleton pointers are fetched
// again after each restart, because the records are loaded anew.
TEST(BootTest, ReachesTheGameSceneAfterTheSplashDurationsAtAnyFrameTime) {
    for (double dt : {1.0 / 60.0, 0.05}) {
        HarnessOptions o;
        // Five seconds are 300 frames at 1/60 s and 100 frames at 0.05 s. The boot time has to
        // come out the same for both, give or take one frame; the 1e-9 absorbs the rounding of the
        // summed steps.
        o.Dt = dt;
        GameHarness h(o);
        LogCapture log;
        h.Boot();
        ASSERT_TRUE(h.BootToGame()) << "dt " << dt;
        // 1 + 1.5 + 1.5 + 1 s of fades and show, plus the frame in which the
        // game scene is switched in.
        EXPECT_NEAR(h.Run().BootSeconds(), 5.0, dt + 1e-9) << "dt " << dt;
        h.RunFrames(2);
        EXPECT_EQ(log.Count(LogLevel::Error, ""), 0) << log.All();
        EXPECT_TRUE(log.Contains("GameScreen started"));
        // What survives into the game scene.
        auto* m = Manager::GetInstance();
        ASSERT_NE(m, nullptr);
        EXPECT_NE(m->FrontLoading(), nullptr);
        EXPECT_NE(DataSelf::GetInstance()->Localization(), nullptr);
        EXPECT_EQ(DataStatic::GetInstance()->StaticStageTable()->dataArray.size(), 100u);
        EXPECT_EQ(DataStatic::GetInstance()->FontData().size(), 3u);
        // The size must be one before the lookup below, as at() throws for a missing key; together
        // the two lines prove that the only icon loaded is this one.
        ASSERT_EQ(DataStatic::GetInstance()->IconSpriteData().size(), 1u);
        EXPECT_NE(DataStatic::GetInstance()->IconSpriteData().at(Enum::Icon::VeskoCoin), nullptr);
        // A null asset is compared as an empty key, which cannot equal a name starting with
        // "Font_", so it fails the check instead of crashing the run.
        for (auto& [font, asset] : DataStatic::GetInstance()->FontData())
            EXPECT_EQ(asset ? asset->Key : "", "Font_" + std::string(Enum::Name(font)));
        // The boot chain ran its steps one after another, in order.
        auto lines = log.All();
        auto manager = lines.find("[Singleton<tambrell::Manager>]");
        auto self = lines.find("[Singleton<tambrell::DataSelf>]");
        auto statics = lines.find("[Singleton<tambrell::DataStatic>]");
        // npos is the largest position, so a missing first or second line already fails its "less
        // than" below. A missing last line would pass it, hence this separate check.
        ASSERT_NE(statics, std::string::npos);
        EXPECT_LT(manager, self);
        EXPECT_LT(self, statics);
        EXPECT_EQ(DataStatic::GetInstance()->InterstitialAdsCount, 2);
        EXPECT_EQ(DataStatic::GetInstance()->CheckRateCount, 10);
    }
}

TEST(BootTest, PlatformChecksAnswerFromTheStandInAndABrokenBridgeAnswersFalse) {
    struct Case { bool tv, services, broken; };
    // The broken case has both features switched on, so an answer of false can only come from the
    // broken bridge.
    for (Case c : {Case{false, false, false}, Case{true, true, false}, Case{true, true, true}}) {
        GameHarness h;
        // The device is set before Boot, so that the checks made during the boot already get this
        // case's answers.
        h.Device().Television = c.tv;
        h.Device().GameServices = c.services;
        h.Device().Broken = c.broken;
        LogCapture log;
        h.Boot();
        ASSERT_TRUE(h.BootToGame());
        h.RunFrames(2);
        auto* screen = h.Engine().FindComponent<GameScreen>();
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(screen->IsAndroidTv(), c.tv && !c.broken);
        EXPECT_EQ(DataStatic::GetInstance()->IsPlayServicesAvailable, c.services && !c.broken);
        // Both directions are checked: each message is logged when the bridge is broken, and
        // neither when the checks merely answer false.
        for (const char* check : {"television check failed", "game-services check failed"})
            EXPECT_EQ(log.Count(LogLevel::Error, check) > 0, c.broken) << check;
    }
}

TEST(BootTest, AFailedStepShowsTheMessageAndRetryReachesTheGameOnceTheKeyIsBack) {
    GameHarness h;
    h.Boot();
    auto& assets = h.Engine().Assets();
    assets.Unregister("StaticScore");
    LogCapture log;
    // An undisturbed boot takes about 5 s, so still being on the splash after 8 s means that the
    // chain has stopped, not that it is slow.
    h.RunSeconds(8);
    EXPECT_EQ(h.SceneName(), "Splash");
    auto* splash = h.Engine().FindComponent<SplashScreen>();
    ASSERT_NE(splash, nullptr);
    EXPECT_TRUE(splash->HasFailed());
    // Exactly one line: the failed step is not run again until the player asks for it.
    EXPECT_EQ(log.Count(LogLevel::Error, "boot step DataStatic.InitializeAsync failed"), 1);
    EXPECT_TRUE(log.Contains("StaticScore"));
    ASSERT_NE(h.Find("SplashCanvas/BootFailure/Retry"), nullptr);
    EXPECT_NE(splash->FailureText().find("StaticScore"), std::string::npos);

    // Retry with the key still missing fails again, with a fresh message.
    ASSERT_TRUE(h.Click("SplashCanvas/BootFailure/Retry"));
    // Three frames are enough, because a retry runs the steps again without replaying the seconds
    // of the splash.
    h.RunFrames(3);
    EXPECT_TRUE(splash->HasFailed());
    EXPECT_EQ(log.Count(LogLevel::Error, "boot step DataStatic.InitializeAsync failed"), 2);

    assets.AddFile("StaticScore", "json", "tables/StaticScore.json");
    // This time the retry comes from the keyboard, so reaching the game also shows that Return
    // presses Retry on the failure message.
    h.PressKey(engine::Key::Return);
    ASSERT_TRUE(h.BootToGame(10));
    EXPECT_EQ(h.Find("SplashCanvas/BootFailure"), nullptr);
}

TEST(BootTest, QuitOnTheFailureMessageEndsTheRun) {
    GameHarness h;
    h.Boot();
    h.Engine().Assets().Unregister("LoadingFront");
    // Longer than the 5 s of a good boot, so the missing key has been hit and the message is up.
    h.RunSeconds(6);
    ASSERT_NE(h.Find("SplashCanvas/BootFailure/Quit"), nullptr);
    ASSERT_TRUE(h.Click("SplashCanvas/BootFailure/Quit"));
    // Comparing the whole list also catches a second exit request or a code other than 0.
    EXPECT_EQ(h.Device().ExitCodes, std::vector<int>{0});
}

TEST(BootTest, AMalformedTableStopsTheBootNamingFileRowAndColumn) {
    std::ifstream in(std::filesystem::path(TAMBRELL_SOURCE_DIR) / "assets/tables/StaticStage.json");
    auto j = nlohmann::json::parse(in);
    auto text = j.dump();
    // Returns the good table with one value swapped as plain text. Editing the text rather than
    // the JSON value allows content that no JSON value can hold, such as unclosed brackets or
    // invalid UTF-8.
    auto withTurn = [&](const std::string& turn) {
        auto spoilt = j;
        spoilt["dataArray"][12]["Turn"] = 0;
        auto out = spoilt.dump();
        // The 13th row's "Turn":0 is the only one: the other rows keep their own values.
        auto row = out.find("\"Turn\":0", out.find("\"Stage\":13"));
        // "Turn": with its quotes and colon is 7 characters, so row + 7 is the single 0 to
        // replace. nlohmann::json writes keys in sorted order, which puts Turn after Stage and
        // lets the forward search land in the right row.
        return out.replace(row + 7, 1, turn);
    };
    struct Case {
        const char* name;
        std::string text;
        const char* logged;
    };
    // Rows are counted from zero, so stage 13 is row 12. "abc" is valid JSON of the wrong type and
    // is reported by row and column; the next three fail during parsing and are reported by the
    // path reached so far; for the half file only the file name is expected.
    const std::vector<Case> cases = {
        {"text in a number column", withTurn("\"abc\""), "row 12: column \"Turn\""},
        {"number beyond a double", withTurn("1e999"), "member \"dataArray[12].Turn\": number overflow"},
        {"deep nesting", withTurn(std::string(100000, '[')), "member \"dataArray[12].Turn[0][0]"},
        {"invalid UTF-8", withTurn("\"\xf8\x88\x80\x80\x80\""), "member \"dataArray[12].Turn\": parse error"},
        {"truncated", text.substr(0, text.size() / 2), "StaticStage.json: not valid JSON"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        GameHarness h;
        h.Boot();
        auto dir = h.DataDir() / "bad";
        std::filesystem::create_directories(dir);
        // Binary mode keeps the invalid bytes as they are, and the temporary stream closes at the
        // end of the statement, so the file is complete before the game reads it.
        std::ofstream(dir / "StaticStage.json", std::ios::binary) << c.text;
        // Registered under the table's own key, so that the boot loads this file instead of the
        // good table.
        h.Engine().Assets().AddFile("StaticStage", "json", (dir / "StaticStage.json").string());
        LogCapture log;
        h.RunSeconds(7);
        EXPECT_EQ(h.SceneName(), "Splash");
        // The log is cut to 4000 characters in the failure text, as the nested case can produce a
        // very long member path.
        EXPECT_TRUE(log.Contains(c.logged)) << log.All().substr(0, 4000);
    }
}

TEST(BootTest, AFreshFolderGetsDefaultRecordsThatASecondBootReadsBackUnchanged) {
    GameHarness h;
    h.Boot();
    ASSERT_TRUE(h.RunUntilSignedIn());
    auto* data = DataSelf::GetInstance();
    ASSERT_NE(data->User(), nullptr);
    ASSERT_NE(data->Device(), nullptr);
    // The records are kept as text, which outlives the restart and compares every written field at
    // once.
    std::string user = ToJsonText(*data->User());
    std::string device = ToJsonText(*data->Device());
    EXPECT_EQ(data->User()->CurrentStage, 1);

    h.Restart();
    LogCapture log;
    ASSERT_TRUE(h.RunUntilSignedIn());
    data = DataSelf::GetInstance();
    ASSERT_NE(data->User(), nullptr);
    EXPECT_EQ(ToJsonText(*data->User()), user);
    EXPECT_EQ(ToJsonText(*data->Device()), device);
}

TEST(BootTest, AStoredDeviceRecordIsKeptWhenOnlyThePlayerRecordIsMissing) {
    GameHarness h;
    {
        // Store a device record alone, as a first run would leave it after the
        // player record had to be set aside.
        engine::SettingsStore store(h.DataDir());
        store.Open();
        DeviceData d;
        d.SetDefault();
        d.BGM = 0.3f;
        d.Language = 20; // Indonesian
        d.IsConsentData = false;
        // Encrypted JSON under the key "Device" is the form the game reads back. No "User" entry
        // is written, which is the situation under test.
        store.Set("Device", Encryption::Encrypt(ToJsonText(d), "fv7tr6onbcwqnp2nkrmgbxv57wd8d9y1"));
        // The flush puts the record on disk, and the end of the block closes this store before the
        // game opens the same folder.
        ASSERT_TRUE(store.Flush().Ok);
    }
    h.Device().GameServices = true; // with game services the stored answer is what counts
    h.Boot();
    ASSERT_TRUE(h.RunUntilSignedIn());
    auto* data = DataSelf::GetInstance();
    ASSERT_NE(data->User(), nullptr);
    ASSERT_NE(data->Device(), nullptr);
    EXPECT_FLOAT_EQ(data->Device()->BGM, 0.3f);
    EXPECT_EQ(data->Device()->Language, 20);
    // An optional holding false means that the player said no; an empty one would not compare
    // equal to it.
    EXPECT_EQ(data->Device()->IsConsentData, std::optional<bool>(false));
    // The stored number must also be applied: language 20 has to be the one the localization table
    // is using.
    EXPECT_EQ(data->Localization()->Table.CurrentLanguage(), "Indonesian");
}

TEST(BootTest, DamagedStoresAndRecordsAreRecoveredOrSetAsideAndTheGameStartsFresh) {
    const std::string secret = "fv7tr6onbcwqnp2nkrmgbxv57wd8d9y1";
    std::string badDevice;
    {
        DeviceData d;
        d.SetDefault();
        auto j = nlohmann::ordered_json::parse(ToJsonText(d));
        // This record decrypts and parses well but has text in a number field, so the damage is
        // only found when the fields are read.
        j["BGM"] = "abc";
        badDevice = Encryption::Encrypt(j.dump(), secret);
    }
    enum class Damage { Value, File };
    struct Case {
        const char* name;
        Damage kind;
        std::string key;    ///< for Value: the record to damage
        std::string value;  ///< for Value: what is stored instead
        int generations;    ///< for Value: flushes of the damaged value (2: the backup too)
        std::string file;   ///< for File: "truncate" or "random"
        bool recovered;     ///< the first boot's records come back
    };
    // The 172 letters are well-formed Base64, 43 groups of four, so that case gets past the
    // decoding that stops the "%%%" ones and fails later.
    const std::vector<Case> cases = {
        {"value not Base64, backup good", Damage::Value, "User", "%%% not base64 %%%", 1, "", true},
        {"value not Base64 in both generations", Damage::Value, "User", "%%% not base64 %%%", 2, "", false},
        {"random cipher text in both generations", Damage::Value, "User", std::string(172, 'A'), 2, "", false},
        {"device BGM \"abc\" in both generations", Damage::Value, "Device", badDevice, 2, "", false},
        {"store file truncated", Damage::File, "", "", 0, "truncate", true},
        {"store file random bytes", Damage::File, "", "", 0, "random", true},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        GameHarness h;
        h.Boot();
        ASSERT_TRUE(h.RunUntilSignedIn());
        DataSelf::GetInstance()->User()->UserTotalDollar = 777;
        ASSERT_TRUE(Manager::GetInstance()->PlayerPref->SaveTable<UserData>(true)); // a second generation
        // The game is stopped before its files are touched, so it cannot write over the damage.
        h.Stop();
        auto file = h.DataDir() / "settings.dat";
        if (c.kind == Damage::Value) {
            engine::SettingsStore store(h.DataDir());
            store.Open();
            // Each flush moves the previous content to the backup. After the save above, the file
            // holds 777 and the backup 0. One damaged flush leaves the backup at 777, so it can be
            // recovered; a second one pushes that out and both copies are bad.
            for (int g = 0; g < c.generations; ++g) {
                store.Set(c.key, c.value);
                ASSERT_TRUE(store.Flush().Ok);
            }
        } else if (c.file == "truncate") {
            std::filesystem::resize_file(file, std::filesystem::file_size(file) / 2);
        } else {
            std::ofstream(file, std::ios::binary | std::ios::trunc) << std::string(3000, '\x5a');
        }
        // Started after the first boot, so the count of error lines below covers the second boot
        // alone.
        LogCapture log;
        h.Boot();
        ASSERT_TRUE(h.RunUntilSignedIn());
        auto* data = DataSelf::GetInstance();
        ASSERT_NE(data->User(), nullptr);
        ASSERT_NE(data->Device(), nullptr);
        auto* prefs = Manager::GetInstance()->PlayerPref;
        if (c.recovered) {
            EXPECT_TRUE(prefs->QuarantineFiles().empty());
            // The newest readable generation: for a damaged value, the backup
            // file's copy of the second flush (777); for a damaged file, the
            // backup file itself, which holds the first flush (0).
            EXPECT_EQ(data->User()->UserTotalDollar, c.kind == Damage::File ? 0 : 777);
        } else {
            // One file only: two bad copies of a value are set aside once, and the undamaged
            // record is not set aside at all.
            ASSERT_EQ(prefs->QuarantineFiles().size(), 1u);
            auto kept = prefs->QuarantineFiles().front();
            EXPECT_TRUE(std::filesystem::exists(kept));
            std::ifstream in(kept);
            std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            // The file keeps the value exactly as it was stored, not a decoded or repaired form of
            // it.
            EXPECT_EQ(content, c.value);
            EXPECT_EQ(log.Count(LogLevel::Error, kept.string()), 1) << log.All();
            // The damaged record falls back to its defaults: 0 dollars for the player, full volume
            // 1.0 for the device.
            if (c.key == "User") {
                EXPECT_EQ(data->User()->UserTotalDollar, 0);
            } else {
                EXPECT_FLOAT_EQ(data->Device()->BGM, 1.0f);
            }
        }
    }
}
