// The real game signs in against a running development server: server time,
// "auth.login", the profile created on the first boot and found on the
// second; the server's database holds it; no secret reaches the game's log.
#include "DecipheredLog.h"
#include "DevServerProcess.h"
#include "GameHarness.h"

#include "core/Const.h"
#include "core/Manager.h"
#include "data/DataSelf.h"
#include "data/PlayerPrefManager.h"
#include "engine/core/Log.h"
#include "engine/services/GameServices.h"
#include "screens/GameScreen.h"
#include "screens/OptionUI.h"
#include "screens/PolicyUI.h"
#include "popups/PopupBase.h"
#include "popups/PopupManager.h"
#include "popups/PopupSelection.h"
#include "engine/ui/Button.h"

#include <algorithm>

#include <gtest/gtest.h>
#include <sqlite3.h>


using namespace tambrell;

namespace {

int ProfilesIn(const std::filesystem::path& db, const std::string& userId) {
    sqlite3* h = nullptr;
    int n = -1;
    if (sqlite3_open_v2(db.c_str(), &h, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(h, "SELECT COUNT(*) FROM profiles WHERE user_id = ?1", -1, &s, nullptr) == SQLITE_OK) {
            sqlite3_bind_text(s, 1, userId.c_str(), -1, SQLITE_TRANSIENT);
            if (sqlite3_step(s) == SQLITE_ROW) n = sqlite3_column_int(s, 0);
        }
        sqlite3_finalize(s);
    }
    sqlite3_close(h);
    return n;
}

int TutorialStatusIn(const std::filesystem::path& db, const std::string& userId) {
    sqlite3* h = nullptr;
    int n = -1;
    if (sqlite3_open_v2(db.c_str(), &h, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(h, "SELECT tutorial_status FROM profiles WHERE user_id = ?1", -1, &s, nullptr) == SQLITE_OK) {
            sqlite3_bind_text(s, 1, userId.c_str(), -1, SQLITE_TRANSIENT);
            if (sqlite3_step(s) == SQLITE_ROW) n = sqlite3_column_int(s, 0);
        }
        sqlite3_finalize(s);
    }
    sqlite3_close(h);
    return n;
}

/// The client layer that points the game at `process`.
std::filesystem::path WriteClientLayer(const std::filesystem::path& root, const devservertest::TestConfig& server,
                                       const devservertest::DevServerProcess& process) {
    std::string base = "https://127.0.0.1:" + std::to_string(process.Port()) + "/";
    nlohmann::json layer = {{"URL_BASE", base},
                            {"URL_GET_CONTENT", base + "api/v1/request"},
                            {"AUTH_USERNAME", server.AuthUsername},
                            {"AUTH_PASSWORD", server.AuthPassword},
                            {"AUTH_DOLU_USERNAME", server.ContentUsername},
                            {"AUTH_DOLU_PASSWORD", server.ContentPassword},
                            {"GAME_ID", server.GameId},
                            {"SERVER_KEY_SECRET", server.ServerKey},
                            {"gameServices", "local"},
                            {"gameServicesProfile", "player@tambrell.local"},
                            {"gameServicesTokenKey", server.IdTokenKey},
                            {"caFile", process.CertFile().string()}};
    std::filesystem::create_directories(root);
    auto file = root / "client.json";
    std::ofstream(file) << layer.dump(2);
    return file;
}

bool SignedIn(test::GameHarness& h) {
    auto* screen = h.Engine().FindComponent<GameScreen>();
    return screen && screen->IsInitialize();
}

} // namespace

TEST(GameAgainstDevServerTest, SignsInCreatesTheProfileAndFindsItOnTheNextBoot) {
    auto root = std::filesystem::temp_directory_path() / ("tambrell-game-devserver-" + std::to_string(::getpid()));
    std::filesystem::remove_all(root);
    devservertest::TestConfig server;
    devservertest::DevServerProcess process(root / "server", server.ToJson());
    auto layer = WriteClientLayer(root, server, process);

    test::HarnessOptions o;
    o.ConfigFiles = {layer.string()};
    o.RealServices = true;
    o.DataDir = root / "game";
    test::GameHarness h(o);
    h.Device().GameServices = true;
    // Every line, trace included, so the secrets check sees what a developer
    // running with --log-level trace would see.
    auto savedLevel = engine::Log::Level();
    engine::Log::SetLevel(engine::LogLevel::Trace);
    engine::LogCapture log;
    auto signedIn = [&] { return SignedIn(h); };
    h.Boot();
    ASSERT_TRUE(h.RunUntil(signedIn, 60));
    auto* data = DataSelf::GetInstance();
    EXPECT_EQ(data->User()->UserId, "player@tambrell.local");
    EXPECT_FALSE(data->Device()->ServerToken.empty());
    std::string token = data->Device()->ServerToken;
    EXPECT_EQ(h.Engine().GetPlatform().Http->RequestsSent(), 5u); // time, login, profile, create, profile
    EXPECT_EQ(ProfilesIn(process.Database(), "player@tambrell.local"), 1);
    EXPECT_EQ(log.Count(engine::LogLevel::Warning, "[CHECK SERVER DATA]"), 0) << log.All();

    // The card tutorial finishes on the device only.
    DataSelf::GetInstance()->User()->TutorialStatus = 1;
    ASSERT_TRUE(Manager::GetInstance()->PlayerPref->SaveTable<UserData>(true));
    h.Restart();
    ASSERT_TRUE(h.RunUntil(signedIn, 60));
    h.RunSeconds(1);
    // time, login, profile found (not done there), then the tutorial sent
    EXPECT_EQ(h.Engine().GetPlatform().Http->RequestsSent(), 4u);
    EXPECT_EQ(DataSelf::GetInstance()->User()->UserId, "player@tambrell.local");
    EXPECT_EQ(DataSelf::GetInstance()->User()->TutorialStatus, 1);
    EXPECT_EQ(TutorialStatusIn(process.Database(), "player@tambrell.local"), 1);
    // Once the server knows, nothing more is sent.
    h.Restart();
    ASSERT_TRUE(h.RunUntil(signedIn, 60));
    h.RunSeconds(1);
    EXPECT_EQ(h.Engine().GetPlatform().Http->RequestsSent(), 3u);

    // Read as someone holding the client's configuration would: every cipher
    // text in the log opened with its key and pass phrase.
    std::string all = test::DecipheredLog(log.All(), server.ServerKey, Const::GAME_SECRET);
    auto idToken = nlohmann::json::parse(engine::LocalGameServices::MakeIdToken("player@tambrell.local",
                                                                                  server.IdTokenKey));
    for (const std::string& secret :
         {token, server.AuthPassword, server.ServerKey, server.ContentPassword, server.IdTokenKey,
          Const::GAME_SECRET, idToken["signature"].get<std::string>(), std::string("fv0ff2lecnbrak7fijfibfc17zg6n5s1")})
        EXPECT_EQ(all.find(secret), std::string::npos) << "a secret reached the log";
    EXPECT_GT(log.Lines().size(), 20u);
    engine::Log::SetLevel(savedLevel);
    h.Stop();
    std::filesystem::remove_all(root);
}

TEST(GameAgainstDevServerTest, DeleteMyDataRemovesTheServerProfileAndThePolicyIsFetched) {
    auto root = std::filesystem::temp_directory_path() / ("tambrell-game-delete-" + std::to_string(::getpid()));
    std::filesystem::remove_all(root);
    devservertest::TestConfig server;
    devservertest::DevServerProcess process(root / "server", server.ToJson());
    auto layer = WriteClientLayer(root, server, process);
    test::HarnessOptions o;
    o.ConfigFiles = {layer.string()};
    o.RealServices = true;
    o.DataDir = root / "game";
    test::GameHarness h(o);
    h.Device().GameServices = true;
    h.Analytics().LocalEvents = true;
    h.Boot();
    ASSERT_TRUE(h.RunUntilMenu(60));
    ASSERT_EQ(ProfilesIn(process.Database(), "player@tambrell.local"), 1);
    GameScreen::Current()->SetActiveOption(true);
    auto* options = h.Find("GameScreen/OptionUI")->GetComponent<OptionUI>();

    // The policy comes from the server, not the shipped copy.
    ASSERT_TRUE(h.Click("GameScreen/OptionUI/MainContent/PolicyButton"));
    ASSERT_TRUE(h.RunUntil([&] { return options->Page() == "policy"; }, 20));
    EXPECT_FALSE(options->PolicyUI->ShowsOfflineCopy());
    EXPECT_NE(options->PolicyUI->ShownText().find("development server"), std::string::npos);
    h.PressKey(engine::Key::Escape);

    ASSERT_TRUE(h.Click("GameScreen/OptionUI/MainContent/DataSetting"));
    ASSERT_TRUE(h.Click("GameScreen/OptionUI/DataContent/DeleteAllButton"));
    auto* question = Manager::GetInstance()->Popup->Canvas()->Find("PopupSelection")->GetComponent<PopupSelection>();
    ASSERT_TRUE(h.RunUntil([&] { return question->IsPopupActive() && !PopupBase::AlredyTriggerClose(); }, 5));
    ASSERT_TRUE(h.Click(question->ConfirmButton->Path()));
    auto told = [&] {
        auto& played = h.PromptsPlayed();
        return std::find(played.begin(), played.end(), "Info:DataDeleted") != played.end();
    };
    ASSERT_TRUE(h.RunUntil(told, 20));
    EXPECT_EQ(ProfilesIn(process.Database(), "player@tambrell.local"), 0);

    // The next sign-in finds no profile and starts one afresh from the device.
    h.Restart();
    ASSERT_TRUE(h.RunUntil([&] { return SignedIn(h); }, 60));
    EXPECT_EQ(ProfilesIn(process.Database(), "player@tambrell.local"), 1);
    h.Stop();
    std::filesystem::remove_all(root);
}

// Each fault of the server or the network: the sign-in goes on to the menu,
// the outcome is the channel's, and the stored records are not lost.
TEST(GameAgainstDevServerTest, FaultsEndInTheirOutcomeAndTheGameReachesItsMenuWithItsRecords) {
    struct Case {
        const char* name;
        std::string type;  ///< request type the fault applies to ("" : the server is down)
        std::string fault;
        const char* expectLog; ///< a line the outcome logs
        bool tokenKept;        ///< the device record ends with a server token
    };
    const std::vector<Case> cases = {
        {"server down", "", "", "[NO CONNECTION]", false},
        {"status 500", "user.get_user_profile", "status=500", "Error:[9001]", true},
        {"garbage body", "user.get_user_profile", "garbage", "Error:[9999]", true},
        {"bad cipher text", "user.get_user_profile", "badcipher", "Error:[9999]", true},
        // The caller receives the TokenExpired reply; the refreshed token is
        // kept and the request is sent once more without a callback.
        {"token expired once", "user.get_user_profile", "error=3002,times=1", "Error:[3002]", true},
        {"token expired twice", "user.get_user_profile", "error=3002,times=2", "Error:[3002]", true},
        {"auth error", "auth.login", "error=3001", "Error:[", false},
        {"delay past the time-out", "utility.get_time", "delay=11500", "[NO CONNECTION]", true},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto root = std::filesystem::temp_directory_path() / ("tambrell-faults-" + std::to_string(::getpid()));
        std::filesystem::remove_all(root);
        devservertest::TestConfig server;
        auto process = std::make_unique<devservertest::DevServerProcess>(root / "server", server.ToJson());
        auto layer = WriteClientLayer(root, server, *process);

        test::HarnessOptions o;
        o.ConfigFiles = {layer.string()};
        o.RealServices = true;
        o.DataDir = root / "game";
        test::GameHarness h(o);
        h.Device().GameServices = true;
        // A first, clean boot leaves records with progress on the device.
        h.Boot();
        ASSERT_TRUE(h.RunUntil([&] { return SignedIn(h); }, 60));
        DataSelf::GetInstance()->User()->UserTotalDollar = 555;
        DataSelf::GetInstance()->User()->CurrentStage = 4;
        ASSERT_TRUE(Manager::GetInstance()->PlayerPref->SaveTable<UserData>(true));
        h.Stop();

        if (c.type.empty()) {
            process->Stop();
        } else {
            devservertest::Client admin(process->CertFile());
            auto set = admin.Send(process->BaseUrl() + "/admin/fault",
                                  nlohmann::json({{"type", c.type}, {"fault", c.fault}}).dump());
            ASSERT_EQ(set.Status, 200) << set.Body;
        }
        auto savedLevel = engine::Log::Level();
        engine::Log::SetLevel(engine::LogLevel::Debug); // keep the channel's lines after step 1
        engine::LogCapture log;
        h.Boot();
        ASSERT_TRUE(h.RunUntil([&] { return SignedIn(h); }, 60));
        h.RunSeconds(1); // a re-sent request's reply
        engine::Log::SetLevel(savedLevel);
        auto* data = DataSelf::GetInstance();
        EXPECT_EQ(data->User()->UserTotalDollar, 555);
        EXPECT_EQ(data->User()->CurrentStage, 4);
        EXPECT_EQ(data->User()->UserId, "player@tambrell.local");
        EXPECT_EQ(!data->Device()->ServerToken.empty(), c.tokenKept);
        EXPECT_TRUE(log.Contains(c.expectLog)) << log.All();
        bool tokenRow = c.fault.rfind("error=3002", 0) == 0;
        EXPECT_EQ(log.Count(engine::LogLevel::Info, "[RETURN] ReqType:auth.refresh_token"), tokenRow ? 1 : 0);
        if (tokenRow) {
            EXPECT_EQ(log.Count(engine::LogLevel::Info, "[RETURN] ReqType:user.get_user_profile"), 2)
                << "the expired request is sent once more, and only once";
        }
        h.Stop();
        process.reset();
        std::filesystem::remove_all(root);
    }
}
