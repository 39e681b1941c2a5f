// The real game signs in against a running development server: server time,
// "auth.login", the profile created on the first boot and found on the
// second; the server's database holds it; no secret reaches the game's log.
#include "DevServerProcess.h"
#include "GameHarness.h"

#include "core/Manager.h"
#include "data/DataSelf.h"
#include "engine/core/Log.h"
#include "screens/GameScreen.h"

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

} // namespace

TEST(GameAgainstDevServerTest, SignsInCreatesTheProfileAndFindsItOnTheNextBoot) {
    auto root = std::filesystem::temp_directory_path() / ("tambrell-game-devserver-" + std::to_string(::getpid()));
    std::filesystem::remove_all(root);
    devservertest::TestConfig server;
    devservertest::DevServerProcess process(root / "server", server.ToJson());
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
    std::ofstream(root / "client.json") << layer.dump(2);

    test::HarnessOptions o;
    o.ConfigFiles = {(root / "client.json").string()};
    o.RealServices = true;
    o.DataDir = root / "game";
    test::GameHarness h(o);
    h.Device().GameServices = true;
    // Every line, debug included, so the secrets check sees what a developer
    // running with --log-level debug would see.
    auto savedLevel = engine::Log::Level();
    engine::Log::SetLevel(engine::LogLevel::Debug);
    engine::LogCapture log;
    auto signedIn = [&] {
        auto* screen = h.Engine().FindComponent<GameScreen>();
        return screen && screen->checkmenu;
    };
    h.Boot();
    ASSERT_TRUE(h.RunUntil(signedIn, 60));
    auto* data = DataSelf::GetInstance();
    EXPECT_EQ(data->User()->UserId, "player@tambrell.local");
    EXPECT_FALSE(data->Device()->ServerToken.empty());
    std::string token = data->Device()->ServerToken;
    EXPECT_EQ(h.Engine().GetPlatform().Http->RequestsSent(), 5u); // time, login, profile, create, profile
    EXPECT_EQ(ProfilesIn(process.Database(), "player@tambrell.local"), 1);
    EXPECT_EQ(log.Count(engine::LogLevel::Warning, "[CHECK SERVER DATA]"), 0) << log.All();

    h.Restart();
    ASSERT_TRUE(h.RunUntil(signedIn, 60));
    EXPECT_EQ(h.Engine().GetPlatform().Http->RequestsSent(), 3u); // time, login, profile found
    EXPECT_EQ(DataSelf::GetInstance()->User()->UserId, "player@tambrell.local");

    std::string all = log.All();
    for (const std::string& secret : {token, server.AuthPassword, server.ServerKey, server.ContentPassword,
                                      std::string("fv0ff2lecnbrak7fijfibfc17zg6n5s1")})
        EXPECT_EQ(all.find(secret), std::string::npos) << "a secret reached the log";
    EXPECT_GT(log.Lines().size(), 20u);
    engine::Log::SetLevel(savedLevel);
    h.Stop();
    std::filesystem::remove_all(root);
}
