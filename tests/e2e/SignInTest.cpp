// The sign-in sequence through the real game: its local paths with the
// default configuration, game services present or not, a second run started
// during the first, and merging the server's copy of the player record.
#include "GameHarness.h"

#include "core/Manager.h"
#include "data/DataSelf.h"
#include "engine/core/Log.h"
#include "screens/GameScreen.h"
#include "server/LoginManager.h"

#include <gtest/gtest.h>

using namespace tambrell;
using tambrell::test::GameHarness;
using engine::LogCapture;
using engine::LogLevel;

namespace {

bool SignedIn(GameHarness& h) {
    auto* screen = h.Engine().FindComponent<GameScreen>();
    return screen && screen->IsInitialize();
}

} // namespace

TEST(SignInTest, WithTheDefaultSettingsEveryStepRunsLocallyWithoutTraffic) {
    struct Case { bool services; bool signInSucceeds; };
    for (Case c : {Case{false, false}, Case{true, true}, Case{true, false}}) {
        SCOPED_TRACE(testing::Message() << "services " << c.services << ", signs in " << c.signInSucceeds);
        GameHarness h;
        h.Device().GameServices = c.services;
        h.Games().SignInSucceeds = c.signInSucceeds;
        LogCapture log;
        h.Boot();
        ASSERT_TRUE(h.RunUntil([&] { return SignedIn(h); }));
        auto* data = DataSelf::GetInstance();
        EXPECT_EQ(h.Http().RequestsSent(), 0u);
        EXPECT_NE(data->Time(), nullptr);                  // the device clock stood in for the server's
        EXPECT_EQ(data->Device()->ServerToken, "");
        EXPECT_EQ(log.Count(LogLevel::Warning, "[CHECK SERVER DATA] Unexpected error when get data from server. Error:[9002]"), 1);
        // The harness plays the prompts: each message once, the consent question answered yes.
        std::vector<std::string> prompts;
        if (!c.services) prompts = {"Info:NoPlayServices"};
        if (c.services && !c.signInSucceeds) prompts = {"Info:NotLoginPlayServices"};
        if (c.services) prompts.push_back("Consent");
        EXPECT_EQ(h.PromptsPlayed(), prompts);
        EXPECT_EQ(data->User()->UserId, c.signInSucceeds ? "player@example.com" : "");
        // Asked (with game services) and answered yes, or assumed without them: stored and applied.
        EXPECT_EQ(data->Device()->IsConsentData, std::optional<bool>(true));
        EXPECT_TRUE(h.Analytics().CollectionEnabled());
        EXPECT_FALSE(Manager::GetInstance()->Login->IsLoginSequence());
    }
}

TEST(SignInTest, ASecondRunStartedDuringTheFirstJoinsItInsteadOfRestarting) {
    GameHarness h;
    h.Device().GameServices = true;
    h.Games().AnswerLater = true;
    h.Boot();
    ASSERT_TRUE(h.BootToGame());
    h.RunFrames(3);
    auto* login = Manager::GetInstance()->Login;
    ASSERT_TRUE(login->IsLoginSequence());
    int second = 0;
    login->DoLoginSequence([&] { ++second; });
    h.RunFrames(3);
    h.Games().Answer();
    ASSERT_TRUE(h.RunUntil([&] { return SignedIn(h) && second > 0; }));
    h.RunFrames(3);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(h.Games().Activations, 1);
    EXPECT_EQ(h.Games().Authentications, 1);
    EXPECT_EQ(DataSelf::GetInstance()->User()->UserId, "player@example.com");
}

TEST(SignInTest, TheServersCopyIsMergedIntoTheHeldRecord) {
    GameHarness h;
    h.Boot();
    ASSERT_TRUE(h.RunUntil([&] { return SignedIn(h); }));
    auto* data = DataSelf::GetInstance();
    struct Case {
        int local, server;
        std::string serverId;
        std::int64_t localSeconds, serverSeconds;
        int expectStatus;
        std::string expectId;
        std::int64_t expectSeconds;
        bool expectPush;
    };
    const std::string me = "me@example.com";
    const Case cases[] = {
        {0, 0, me, 5, 9, 0, me, 9, false},
        {1, 0, me, 5, 3, 1, me, 5, true},     // done here, not there: tell the server
        {0, 1, me, 0, 0, 1, me, 0, false},    // done there: done here too
        {1, 1, "", 7, 7, 1, me, 7, false},    // an empty id from the server never blanks ours
        {0, 0, "someone@else", 1, 2, 0, me, 2, false}, // another account's id is not taken
    };
    for (auto& c : cases) {
        auto& u = *data->User();
        u.UserId = me;
        u.TutorialStatus = c.local;
        u.LastPlaySeconds = c.localSeconds;
        u.UserTotalDollar = 1234;
        u.CurrentStage = 17;
        u.ItemDictionary.at(ItemId::Ball5).IsPurchased = true;
        bool push = data->SetUserDataFromServer(c.serverId, c.server, c.serverSeconds, me);
        EXPECT_EQ(push, c.expectPush);
        EXPECT_EQ(u.TutorialStatus, c.expectStatus);
        EXPECT_EQ(u.UserId, c.expectId);
        EXPECT_EQ(u.LastPlaySeconds, c.expectSeconds);
        EXPECT_EQ(u.UserTotalDollar, 1234);
        EXPECT_EQ(u.CurrentStage, 17);
        EXPECT_TRUE(u.ItemDictionary.at(ItemId::Ball5).IsPurchased);
    }
}
