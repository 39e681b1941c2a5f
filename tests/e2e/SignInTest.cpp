// The sign-in sequence through the real game: its local paths with the
// default configuration, game services present or not, a second run started
// during the first, and merging the server's copy of the player record.
#include "GameHarness.h"

#include "core/Manager.h"
#include "data/DataSelf.h"
#include "engine/core/Log.h"
#include "screens/GameScreen.h"
#include "data/PlayerPrefManager.h"
#include "data/UserData.h"
#include "engine/net/ScriptedHttpClient.h"
#include "crypto/Encryption.h"
#include "server/LoginManager.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>

#include <stdlib.h>

using namespace tambrell;
using tambrell::test::GameHarness;
using engine::LogCapture;
using engine::LogLevel;

namespace {

// The screen is looked up afresh on each call, so this can be polled from the moment of boot:
// while no GameScreen exists it gives false instead of following a null pointer.
bool SignedIn(GameHarness& h) {
    auto* screen = h.Engine().FindComponent<GameScreen>();
    return screen && screen->IsInitialize();
}

} // namespace

TEST(SignInTest, WithTheDefaultSettingsEveryStepRunsLocallyWithoutTraffic) {
    struct Case { bool services; bool signInSucceeds; };
    // Sign-in succeeding without game services is not among the cases: the UserId expected below
    // depends on signInSucceeds alone, so that pairing would expect an id.
    for (Case c : {Case{false, false}, Case{true, true}, Case{true, false}}) {
        SCOPED_TRACE(testing::Message() << "services " << c.services << ", signs in " << c.signInSucceeds);
        GameHarness h;
        h.Device().GameServices = c.services;
        h.Games().SignInSucceeds = c.signInSucceeds;
        // The capture has to exist before Boot, because the lines counted below are written while
        // the sequence runs.
        LogCapture log;
        h.Boot();
        ASSERT_TRUE(h.RunUntil([&] { return SignedIn(h); }));
        auto* data = DataSelf::GetInstance();
        EXPECT_EQ(h.Http().RequestsSent(), 0u);
        EXPECT_NE(data->Time(), nullptr);                  // the device clock stood in for the server's
        EXPECT_EQ(data->Device()->ServerToken, "");
        // The warning appears although no request was sent, so error 9002 is raised on the device
        // itself. A count of exactly 1 also shows that the step is not tried again.
        EXPECT_EQ(log.Count(LogLevel::Warning, "[CHECK SERVER DATA] Unexpected error when get data from server. Error:[9002]"), 1);
        // The harness plays the prompts: each message once, the consent question answered yes.
        std::vector<std::string> prompts;
        if (!c.services) prompts = {"Info:NoPlayServices"};
        if (c.services && !c.signInSucceeds) prompts = {"Info:NotLoginPlayServices"};
        if (c.services) prompts.push_back("Consent");
        // The whole vector is compared, so order and repeats count. With services but a failed
        // sign-in it must be Info:NotLoginPlayServices followed by Consent; without services it is
        // the one info message and no consent question.
        EXPECT_EQ(h.PromptsPlayed(), prompts);
        EXPECT_EQ(data->User()->UserId, c.signInSucceeds ? "player@example.com" : "");
        // Asked (with game services) and answered yes, or assumed without them: stored and applied.
        EXPECT_EQ(data->Device()->IsConsentData, std::optional<bool>(true));
        EXPECT_TRUE(h.Analytics().CollectionEnabled());
        EXPECT_FALSE(Manager::GetInstance()->Login->IsLoginSequence());
    }
}

TEST(SignInTest, AStepThatThrowsIsLoggedAndTheSequenceGoesOn) {
    GameHarness h;
    h.Device().GameServices = true;
    h.Games().ActivateThrows = true;
    LogCapture log;
    h.Boot();
    ASSERT_TRUE(h.RunUntil([&] { return SignedIn(h); }));
    // The count covers both halves of the promise: the log line names the step and carries the
    // exception's text, and it is written once.
    EXPECT_EQ(log.Count(LogLevel::Error, "sign-in step ActivatePlatform failed: the platform bridge is broken"), 1)
        << log.All();
    // The steps after it ran: the records are there and the sequence ended.
    EXPECT_EQ(h.Games().Activations, 1);
    EXPECT_NE(DataSelf::GetInstance()->User(), nullptr);
    EXPECT_NE(DataSelf::GetInstance()->Time(), nullptr);
    EXPECT_FALSE(Manager::GetInstance()->Login->IsLoginSequence());
}

TEST(SignInTest, ASecondRunStartedDuringTheFirstJoinsItInsteadOfRestarting) {
    GameHarness h;
    h.Device().GameServices = true;
    // Holding back the games service's answer keeps the first run open until Answer() is called,
    // which gives the second run something to overlap.
    h.Games().AnswerLater = true;
    h.Boot();
    ASSERT_TRUE(h.BootToGame());
    h.RunFrames(3);
    auto* login = Manager::GetInstance()->Login;
    // Without this check the test could pass for the wrong reason: had the first run already
    // ended, the call below would not be joining anything.
    ASSERT_TRUE(login->IsLoginSequence());
    int second = 0;
    login->DoLoginSequence([&] { ++second; });
    h.RunFrames(3);
    h.Games().Answer();
    // Both ends are awaited: the screen's own run and the callback handed to the second call.
    ASSERT_TRUE(h.RunUntil([&] { return SignedIn(h) && second > 0; }));
    // A few more frames give a wrongly repeated callback time to arrive before the count is
    // compared with 1.
    h.RunFrames(3);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(h.Games().Activations, 1);
    EXPECT_EQ(h.Games().Authentications, 1);
    EXPECT_EQ(DataSelf::GetInstance()->User()->UserId, "player@example.com");
}

TEST(SignInTest, TheServersCopyIsMergedIntoTheHeldRecordAndTheServerToldWhatItLacks) {
    // A game-manager server that deciphers each request and answers
    // user.get_user_profile with the server's copy of the case.
    const std::string key = "000102030405060708090a0b0c0d0e0f";
    // mkdtemp replaces the XXXXXX inside this string, so afterwards folder holds the real
    // directory name. That is why it is a modifiable std::string and not a path.
    std::string folder = (std::filesystem::temp_directory_path() / "tambrell-merge-XXXXXX").string();
    ASSERT_NE(mkdtemp(folder.data()), nullptr);
    const auto layer = std::filesystem::path(folder) / "server.json";
    // The stream is a temporary, destroyed at the end of this statement, so the file is flushed
    // and closed before a harness reads it.
    std::ofstream(layer) << nlohmann::json{{"URL_BASE", "https://gm.test/"}, {"AUTH_USERNAME", "gm"},
                                           {"AUTH_PASSWORD", "pw"}, {"GAME_ID", "game-7"},
                                           {"SERVER_KEY_SECRET", key}}
                                .dump();
    std::vector<Json> received;
    // The scripted server captures this and received by reference. Assigning a new value between
    // two boots therefore changes what the next boot is told, without building new options.
    Json serverCopy = Json::object();
    tambrell::test::HarnessOptions o;
    o.ConfigFiles = {layer.string()};
    o.ScriptHttp = [&](engine::ScriptedHttpClient& http) {
        // Requests and replies share one envelope: the JSON under "data" is encrypted with the key
        // from the config layer. A request type other than the two named gets an empty object with
        // error 0, so it counts as a success.
        http.AnswerWith("https://gm.test/api/v2/request", [&](const engine::HttpRequest& r) {
            auto envelope = Json::parse(r.Body);
            auto inner = Json::parse(*Encryption::DecryptAES(envelope["data"].get<std::string>(), key));
            received.push_back(inner);
            Json data = inner["req_type"] == "user.get_user_profile" ? serverCopy
                        : inner["req_type"] == "auth.login"          ? Json{{"token", "server-token"}}
                                                                     : Json::object();
            Json body = {{"error", 0}, {"message", ""}, {"data", *Encryption::EncryptAES(data.dump(), key)}};
            return engine::HttpResponse::Reply(200, body.dump());
        });
    };
    struct Case {
        int local, server;
        std::string serverId;
        std::int64_t localSeconds, serverSeconds;
        int expectStatus;
        std::string expectId;
        std::int64_t expectSeconds;
        bool expectPush;
    };
    const std::string me = "player@example.com"; // the scripted game services' account
    // In these rows the merged TutorialStatus and LastPlaySeconds are each the larger of the two
    // sides: 5 and 9 give 9, 5 and 3 give 5. A push is expected only where the local status is 1
    // and the server's is 0; a newer local LastPlaySeconds is not pushed.
    const Case cases[] = {
        {0, 0, me, 5, 9, 0, me, 9, false},
        {1, 0, me, 5, 3, 1, me, 5, true},     // done here, not there: tell the server
        {0, 1, me, 0, 0, 1, me, 0, false},    // done there: done here too
        {1, 1, "", 7, 7, 1, me, 7, false},    // an empty id from the server never blanks ours
        {0, 0, "someone@else", 1, 2, 0, me, 2, false}, // another account's id is not taken
    };
    for (auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "local " << c.local << ", server " << c.server << " " << c.serverId);
        // One harness serves both boots of a case, so what the first run saves is what the second
        // one loads.
        GameHarness h(o);
        h.Device().GameServices = true;
        // A first run leaves the local record of the case in the store.
        serverCopy = {{"UserId", me}, {"TutorialStatus", c.local}, {"LastPlaySeconds", 0}};
        h.Boot();
        ASSERT_TRUE(h.RunUntil([&] { return SignedIn(h); }));
        auto* u = DataSelf::GetInstance()->User();
        // The record is edited in memory and then saved explicitly, because Stop and the next Boot
        // must find these values in the store.
        u->TutorialStatus = c.local;
        u->LastPlaySeconds = c.localSeconds;
        // The server's copy has no dollars, stage or items. These three values must come through
        // the merge untouched, which would fail if the copy replaced the record.
        u->UserTotalDollar = 1234;
        u->CurrentStage = 17;
        u->ItemDictionary.at(ItemId::Ball5).IsPurchased = true;
        ASSERT_TRUE(Manager::GetInstance()->PlayerPref->SaveTable<UserData>(true));
        h.Stop();

        serverCopy = {{"UserId", c.serverId}, {"TutorialStatus", c.server}, {"LastPlaySeconds", c.serverSeconds}};
        // Requests from the first run are dropped, so the pushes counted below belong to the merge
        // alone.
        received.clear();
        h.Boot();
        ASSERT_TRUE(h.RunUntil([&] { return SignedIn(h); }));
        h.RunSeconds(1); // the push's reply
        auto stored = Manager::GetInstance()->PlayerPref->LoadTable<UserData>();
        ASSERT_TRUE(stored);
        const UserData* held = DataSelf::GetInstance()->User();
        // The merge has to reach both the record in memory and the one on disk, so both get the
        // same checks. The cast gives the two list entries one type, which the braced list needs.
        for (const UserData* record : {held, static_cast<const UserData*>(&*stored)}) {
            EXPECT_EQ(record->TutorialStatus, c.expectStatus);
            EXPECT_EQ(record->UserId, c.expectId);
            EXPECT_EQ(record->LastPlaySeconds, c.expectSeconds);
            EXPECT_EQ(record->UserTotalDollar, 1234);
            EXPECT_EQ(record->CurrentStage, 17);
            EXPECT_TRUE(record->ItemDictionary.at(ItemId::Ball5).IsPurchased);
        }
        std::vector<Json> pushes;
        for (auto& r : received)
            if (r["req_type"] == "user.set_user_profile") pushes.push_back(r);
        // This is an ASSERT because pushes[0] is read next and must exist.
        ASSERT_EQ(pushes.size(), c.expectPush ? 1u : 0u);
        if (c.expectPush) {
            // Comparing the exact text shows that only the field the server lacks is sent, not the
            // whole record.
            EXPECT_EQ(pushes[0]["data"].dump(), R"({"TutorialStatus":1})");
            EXPECT_EQ(pushes[0]["user_id"], me);
            // The token is the one the scripted auth.login reply handed out, so the push must come
            // after a login whose answer was kept.
            EXPECT_EQ(pushes[0]["token"], "server-token");
        }
        h.Stop();
    }
    std::filesystem::remove_all(folder);
}
