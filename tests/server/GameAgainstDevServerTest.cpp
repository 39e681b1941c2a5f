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
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sqlite3.h>


using namespace tambrell;

namespace {

/// One column of the player's profile row ("COUNT(*)" counts the rows);
/// -1 when the database cannot be read or holds no such row.
int ProfileValue(const std::filesystem::path& db, const std::string& userId, const std::string& column) {
    sqlite3* h = nullptr;
    int n = -1;
    if (sqlite3_open_v2(db.c_str(), &h, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        std::string query = "SELECT " + column + " FROM profiles WHERE user_id = ?1";
        if (sqlite3_prepare_v2(h, query.c_str(), -1, &s, nullptr) == SQLITE_OK) {
            sqlite3_bind_text(s, 1, userId.c_str(), -1, SQLITE_TRANSIENT);
            if (sqlite3_step(s) == SQLITE_ROW) n = sqlite3_column_int(s, 0);
        }
        sqlite3_finalize(s);
    }
    sqlite3_close(h);
    return n;
}

const std::string PLAYER = "player@tambrell.local";

int ProfilesIn(const std::filesystem::path& db) { return ProfileValue(db, PLAYER, "COUNT(*)"); }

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
                            {"gameServicesProfile", PLAYER},
                            {"gameServicesTokenKey", server.IdTokenKey},
                            {"caFile", process.CertFile().string()}};
    std::filesystem::create_directories(root);
    auto file = root / "client.json";
    std::ofstream(file) << layer.dump(2);
    return file;
}

/// A development server in a folder of its own, and the game's options
/// pointing at it with the platform's sign-in on.
struct ServerRig {
    std::filesystem::path Root;
    devservertest::TestConfig Server;
    std::unique_ptr<devservertest::DevServerProcess> Process;
    std::filesystem::path Layer;

    explicit ServerRig(const std::string& name)
        : Root(std::filesystem::temp_directory_path() / ("tambrell-" + name + "-" + std::to_string(::getpid()))) {
        std::filesystem::remove_all(Root);
        Process = std::make_unique<devservertest::DevServerProcess>(Root / "server", Server.ToJson());
        Layer = WriteClientLayer(Root, Server, *Process);
    }
    ~ServerRig() {
        Process.reset();
        std::filesystem::remove_all(Root);
    }
    test::HarnessOptions Options() const {
        test::HarnessOptions o;
        o.ConfigFiles = {Layer.string()};
        o.RealServices = true;
        o.DataDir = Root / "game";
        return o;
    }
    std::filesystem::path Database() const { return Process->Database(); }
};

bool SignedIn(test::GameHarness& h) {
    auto* screen = h.Engine().FindComponent<GameScreen>();
    return screen && screen->IsInitialize();
}

} // namespace

// Boot after boot against one server: each signs in, the first creating the
// profile and the others finding it, and sends only what the server lacks.
TEST(GameAgainstDevServerTest, EachBootSignsInAndSendsOnlyWhatTheServerLacks) {
    struct Boot {
        const char* Name;
        /// The card tutorial is finished on the device (only) before this boot.
        bool TutorialDoneBefore;
        unsigned Requests;
        int TutorialOnServer;
    };
    const Boot boots[] = {
        {"first boot: time, login, no profile, created, profile", false, 5, 0},
        {"tutorial done on the device: time, login, profile, the tutorial sent", true, 4, 1},
        {"the server knows it all: time, login, profile", false, 3, 1},
    };
    ServerRig rig("game-devserver");
    test::GameHarness h(rig.Options());
    h.Device().GameServices = true;
    // Every line, trace included, so the secrets check sees what a developer
    // running with --log-level trace would see.
    auto savedLevel = engine::Log::Level();
    engine::Log::SetLevel(engine::LogLevel::Trace);
    engine::LogCapture log;
    std::vector<std::string> tokens;
    for (const auto& boot : boots) {
        SCOPED_TRACE(boot.Name);
        if (boot.TutorialDoneBefore) {
            DataSelf::GetInstance()->User()->TutorialStatus = 1;
            ASSERT_TRUE(Manager::GetInstance()->PlayerPref->SaveTable<UserData>(true));
        }
        if (tokens.empty())
            h.Boot();
        else
            h.Restart();
        int checksBefore = log.Count(engine::LogLevel::Warning, "[CHECK SERVER DATA]");
        ASSERT_TRUE(h.RunUntil([&] { return SignedIn(h); }, 60));
        h.RunSeconds(1); // what the sign-in sends after it
        auto* data = DataSelf::GetInstance();
        EXPECT_EQ(data->User()->UserId, PLAYER);
        EXPECT_FALSE(data->Device()->ServerToken.empty());
        tokens.push_back(data->Device()->ServerToken);
        EXPECT_EQ(h.Engine().GetPlatform().Http->RequestsSent(), boot.Requests);
        EXPECT_EQ(ProfilesIn(rig.Database()), 1);
        EXPECT_EQ(data->User()->TutorialStatus, boot.TutorialOnServer);
        EXPECT_EQ(ProfileValue(rig.Database(), PLAYER, "tutorial_status"), boot.TutorialOnServer);
        EXPECT_EQ(log.Count(engine::LogLevel::Warning, "[CHECK SERVER DATA]"), checksBefore) << log.All();
    }

    // Read as someone holding the client's configuration would: every cipher
    // text in the log opened with its key and pass phrase.
    std::string all = test::DecipheredLog(log.All(), rig.Server.ServerKey, Const::GAME_SECRET);
    auto idToken = nlohmann::json::parse(engine::LocalGameServices::MakeIdToken(PLAYER, rig.Server.IdTokenKey));
    std::vector<std::string> secrets = tokens;
    for (const std::string& secret :
         {rig.Server.AuthPassword, rig.Server.ServerKey, rig.Server.ContentPassword, rig.Server.IdTokenKey,
          Const::GAME_SECRET, idToken["signature"].get<std::string>(), std::string("fv0ff2lecnbrak7fijfibfc17zg6n5s1")})
        secrets.push_back(secret);
    for (const auto& secret : secrets) EXPECT_EQ(all.find(secret), std::string::npos) << "a secret reached the log";
    EXPECT_GT(log.Lines().size(), 20u);
    engine::Log::SetLevel(savedLevel);
    h.Stop();
}

TEST(GameAgainstDevServerTest, DeleteMyDataRemovesTheServerProfileAndThePolicyIsFetched) {
    ServerRig rig("game-delete");
    test::GameHarness h(rig.Options());
    h.Device().GameServices = true;
    h.Analytics().LocalEvents = true;
    h.Boot();
    ASSERT_TRUE(h.RunUntilMenu(60));
    ASSERT_EQ(ProfilesIn(rig.Database()), 1);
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
    EXPECT_EQ(ProfilesIn(rig.Database()), 0);

    // The next sign-in finds no profile and starts one afresh from the device.
    h.Restart();
    ASSERT_TRUE(h.RunUntil([&] { return SignedIn(h); }, 60));
    EXPECT_EQ(ProfilesIn(rig.Database()), 1);
    h.Stop();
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
        ServerRig rig("faults");
        auto& process = rig.Process;
        test::GameHarness h(rig.Options());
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
        EXPECT_EQ(data->User()->UserId, PLAYER);
        EXPECT_EQ(!data->Device()->ServerToken.empty(), c.tokenKept);
        EXPECT_TRUE(log.Contains(c.expectLog)) << log.All();
        bool tokenRow = c.fault.rfind("error=3002", 0) == 0;
        EXPECT_EQ(log.Count(engine::LogLevel::Info, "[RETURN] ReqType:auth.refresh_token"), tokenRow ? 1 : 0);
        if (tokenRow) {
            EXPECT_EQ(log.Count(engine::LogLevel::Info, "[RETURN] ReqType:user.get_user_profile"), 2)
                << "the expired request is sent once more, and only once";
        }
        h.Stop();
    }
}
