// The ads service in the real game on the scripted back end: the callbacks of
// a show (each once, reward before close, in one frame), replaced callbacks,
// null callbacks, consent metadata, and what a show that cannot happen does
// for each kind of advertisement.
#include "MetaFixture.h"

#include "core/AudioManager.h"

using namespace tambrell;
using tambrell::test::MetaFixture;
using engine::AdResult;

namespace {

// Starts advertisements through the game's ads service and checks what follows, while h.Ads()
// plays the scripted back end. A test sets Result, Ready or AnswerLater before the show, because
// these decide how the back end responds. With AnswerLater the show stays open until Answer
// delivers a result; the callbacks then run in a later frame, so frames have to run before the log
// is checked. Callbacks made by Note write to the shared log, and Kinds reduces it to names in the
// order they ran.
class AdsManagerTest : public MetaFixture {
protected:
    /// Callback log: "reward@<frame>", "close@<frame>".
    std::vector<std::string> log;
    // The time is read when the callback runs, not when Note is called, so callbacks of one frame
    // get the same text after the "@". Only the pointer is captured: what must outlive the
    // callback, as a string literal does.
    std::function<void()> Note(const char* what) {
        return [this, what] { log.push_back(std::string(what) + "@" + std::to_string(h.Run().Engine().GetTime().UnscaledTime())); };
    }
    std::vector<std::string> Kinds() const {
        std::vector<std::string> kinds;
        for (auto& entry : log) kinds.push_back(entry.substr(0, entry.find('@')));
        return kinds;
    }
};

TEST_F(AdsManagerTest, ARewardedShowRunsItsCallbacksOnceEachInOrderInOneFrame) {
    struct Case {
        AdResult result;
        std::vector<std::string> callbacks;
        bool notice;
    };
    const Case cases[] = {
        {AdResult::Finished, {"reward", "close"}, false},
        {AdResult::Skipped, {"close"}, false},
        // A failed show tells the player, but the caller does not wait for the notice.
        {AdResult::Failed, {"close"}, true},
    };
    // All cases share one game, so each must leave nothing behind: the log is cleared at the
    // start, and the notice is closed at the end.
    for (const auto& c : cases) {
        SCOPED_TRACE(engine::AdResultName(c.result));
        log.clear();
        h.Ads().Result = c.result;
        // Keeps the show open, so the state between its start and its end can be checked.
        h.Ads().AnswerLater = true;
        Ads().ShowRewardedVideoAd(Note("reward"), Note("close"));
        EXPECT_TRUE(Ads().IsShowing());
        h.RunFrames(3);
        EXPECT_TRUE(log.empty()) << "nothing before the end";
        ASSERT_TRUE(h.Ads().Answer(c.result));
        EXPECT_TRUE(log.empty()) << "a notification never runs a callback itself";
        h.RunFrames(3);
        EXPECT_EQ(Kinds(), c.callbacks);
        // Only the finished case logs two entries; without the size check, log[1] would read past
        // the end in the others. The part from "@" on is the time.
        if (log.size() == 2) EXPECT_EQ(log[0].substr(log[0].find('@')), log[1].substr(log[1].find('@'))) << "one frame";
        EXPECT_FALSE(Ads().IsShowing());
        EXPECT_EQ(NoFillShown(), c.notice);
        // The failed case still has its notice open. Closing it and waiting for Idle also gives a
        // late or second callback the chance to show up in the log before it is compared again.
        PopupBase::HideAllActivePopup();
        ASSERT_TRUE(h.RunUntil(Idle, 2));
        EXPECT_EQ(Kinds(), c.callbacks) << "nothing runs twice";
    }
    // The counters add up over the loop, which ran each result once, so a show counted twice or
    // under another result fails here.
    EXPECT_EQ(Ads().Shown().at("rewarded").at("finished"), 1);
    EXPECT_EQ(Ads().Shown().at("rewarded").at("skipped"), 1);
    EXPECT_EQ(Ads().Shown().at("rewarded").at("failed"), 1);
}

TEST_F(AdsManagerTest, AudioIsMutedWhileAnAdvertisementShows) {
    auto& music = Manager::GetInstance()->Audio->Channel(Enum::AudioSource::BGM);
    float before = music.Volume();
    // From a volume of 0, muting could not be told from doing nothing.
    ASSERT_GT(before, 0);
    h.Ads().AnswerLater = true;
    Ads().ShowInterstitialAd(nullptr);
    h.RunFrames(2);
    EXPECT_EQ(music.Volume(), 0) << "started";
    ASSERT_TRUE(h.Ads().Answer(AdResult::Finished));
    h.RunFrames(2);
    // Compared exactly: the volume has to return to the value read before the show, not to some
    // default.
    EXPECT_EQ(music.Volume(), before) << "over";
}

TEST_F(AdsManagerTest, AWatchedInterstitialRunsNoRewardLeftByASkippedVideo) {
    h.Ads().Result = AdResult::Skipped;
    Ads().ShowRewardedVideoAd(Note("reward"), Note("close"));
    h.RunFrames(2);
    // The skipped video never ran its reward. If the service still held that callback, this
    // finished show would run it, and "reward" would appear in the log.
    h.Ads().Result = AdResult::Finished;
    Ads().ShowInterstitialAd(Note("interstitial-close"));
    h.RunFrames(2);
    EXPECT_EQ(Kinds(), (std::vector<std::string>{"close", "interstitial-close"}));
}

TEST_F(AdsManagerTest, ASecondShowReplacesTheCallbacksOfTheFirst) {
    h.Ads().AnswerLater = true;
    Ads().ShowRewardedVideoAd(Note("first-reward"), Note("first-close"));
    // Starts while the first show is still unanswered, so both sets of callbacks compete for the
    // results.
    Ads().ShowRewardedVideoAd(Note("second-reward"), Note("second-close"));
    ASSERT_TRUE(h.Ads().Answer(AdResult::Finished));
    // The back end takes two answers, one for each show, before a frame runs. Even with two
    // results waiting, the second pair of callbacks must run once and the first pair not at all.
    ASSERT_TRUE(h.Ads().Answer(AdResult::Finished));
    h.RunFrames(3);
    EXPECT_EQ(Kinds(), (std::vector<std::string>{"second-reward", "second-close"}));
}

TEST_F(AdsManagerTest, NullCallbacksAreAllowedEverywhere) {
    // There is no log to compare here: the loop passes if the game gets through each result
    // without calling a null callback.
    for (AdResult result : {AdResult::Finished, AdResult::Skipped, AdResult::Failed}) {
        h.Ads().Result = result;
        Ads().ShowRewardedVideoAd(nullptr, nullptr);
        Ads().ShowInterstitialAd(nullptr);
        h.RunFrames(2);
        PopupBase::HideAllActivePopup();
        ASSERT_TRUE(h.RunUntil(Idle, 2));
    }
    // Now neither show can start. The video brings the notice, and the interstitial after it must
    // not take it away.
    h.Ads().Ready = false;
    Ads().ShowRewardedVideoAd(nullptr, nullptr);
    Ads().ShowInterstitialAd(nullptr);
    h.RunFrames(2);
    EXPECT_TRUE(NoFillShown());
    ASSERT_TRUE(h.RunUntil(Idle, 2));
    // For a video that was not ready, the close callback waits for the notice to be closed, so
    // this click is what reaches the null one.
    ASSERT_TRUE(h.Click(InfoPopup().CloseButton->Owner().Path()));
    EXPECT_FALSE(InfoPopup().IsPopupActive());
    EXPECT_FALSE(Ads().IsShowing());
}

TEST_F(AdsManagerTest, ConsentReachesTheBackEndAsTwoRecords) {
    // Sign-in initialised the back end and passed the consent answer on.
    EXPECT_EQ(h.Ads().Initializations, 1);
    EXPECT_EQ(h.Ads().GameId, Const::ADS_GAME_ID);
    using Record = std::tuple<std::string, std::string, std::string>;
    ASSERT_FALSE(h.Ads().MetaData.empty()) << "the sign-in's consent step reached ads";
    EXPECT_EQ(std::get<0>(h.Ads().MetaData.front()), "gdpr");
    // Drops the records from sign-in, so that the comparison below sees only what SetConsent
    // sends.
    h.Ads().MetaData.clear();
    Ads().SetConsent(false);
    EXPECT_EQ(h.Ads().MetaData, (std::vector<Record>{{"gdpr", "consent", "False"}, {"privacy", "consent", "False"}}));
}

// A show that cannot happen: only a video the player asked for brings the
// "Ads/NoFill" notice; an interstitial is logged and its caller goes on at
// once. In every row the close callback runs exactly once.
TEST_F(AdsManagerTest, AShowThatCannotHappenTellsOnlyThePlayerWhoAskedForIt) {
    enum class Why { Off, NotReady, Failed };
    struct Case {
        Why why;
        bool rewarded;
        bool notice;
        bool closeWaitsForNotice;
    };
    // The last two columns differ only for a failed video: it did start, so its close callback
    // runs at once while the notice is still up. A video that never started holds its close
    // callback until the player closes the notice.
    const Case cases[] = {
        {Why::Off, false, false, false},     {Why::Off, true, true, true},
        {Why::NotReady, false, false, false}, {Why::NotReady, true, true, true},
        {Why::Failed, false, false, false},  {Why::Failed, true, true, false},
    };
    // Kept so that rows after Off can put it back; Off is played by a null platform pointer.
    auto backEnd = h.Engine().GetPlatform().Ads;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "why " << static_cast<int>(c.why) << (c.rewarded ? " rewarded" : " interstitial"));
        h.Engine().GetPlatform().Ads = c.why == Why::Off ? nullptr : backEnd;
        h.Ads().Ready = c.why != Why::NotReady;
        // Off and NotReady keep a result of Finished on purpose: if such a show went ahead after
        // all, it would earn a reward and break the check for 0 rewards.
        h.Ads().Result = c.why == Why::Failed ? AdResult::Failed : AdResult::Finished;
        int rewards = 0, closes = 0;
        if (c.rewarded) Ads().ShowRewardedVideoAd([&] { ++rewards; }, [&] { ++closes; });
        else Ads().ShowInterstitialAd([&] { ++closes; });
        h.RunFrames(3);
        EXPECT_EQ(NoFillShown(), c.notice);
        // For a video that is not ready, closes is 0 here and becomes 1 after the click below.
        EXPECT_EQ(closes, c.closeWaitsForNotice ? 0 : 1);
        // Also entered for the failed video, whose close callback has already run: closing its
        // notice must leave closes at 1.
        if (InfoPopup().IsPopupActive()) {
            ASSERT_TRUE(h.RunUntil(Idle, 2));
            ASSERT_TRUE(h.Click(InfoPopup().CloseButton->Owner().Path()));
            ASSERT_TRUE(h.RunUntil(Idle, 2));
        }
        EXPECT_EQ(closes, 1);
        EXPECT_EQ(rewards, 0);
        EXPECT_FALSE(Ads().IsShowing());
    }
    h.Engine().GetPlatform().Ads = backEnd;
}

} // namespace
