// The game-over popup in the real game: the settlement by result, offer and
// video (with the stored record in every row), the win kept across a
// restart at any moment, the revive, the interstitial and rate counters, the
// bonus game every tenth stage, and Escape.
#include "MetaFixture.h"

#include "engine/input/Input.h"

using namespace tambrell;
using tambrell::test::MetaFixture;
using engine::AdResult;

namespace {

// Drives the game-over popup through its states and checks what each one leaves behind. A test
// sets the record and counters with StartFrom, opens the popup with Show, then lets the countdown
// run out or presses the offer with TakeOffer. The outcome is read from the record in memory, the
// record loaded from storage, the shows noted by the scripted ads back end, and the calls counted
// in flow. Waits on Idle separate the steps, because popups open and close over several frames.
// Tests that loop end a turn with LeaveToMenu, so the next Show starts with no popup open.
constexpr int START_DOLLARS = 100;
// Differs from START_DOLLARS so that no share, one share and two shares give distinct totals: 100,
// 137 and 174.
constexpr int WON = 37;

class GameOverTest : public MetaFixture {
protected:
    /// Lets the countdown run out (3, 2, 1 of game time).
    void RunOutTheCountdown() {
        // Without this check a popup that opened already settled would pass the wait below at
        // once, with no countdown run. A failed ASSERT leaves only this helper; the calling test
        // goes on.
        ASSERT_TRUE(Over().IsCountingDown());
        ASSERT_TRUE(h.RunUntil([] { return !Over().IsCountingDown(); }, 4));
        // Ad notifications arrive as next-frame jobs, so the counts are complete only after these
        // frames.
        h.RunFrames(2);
    }
    // Closes the popups first, including a rate or bonus popup opened by the settlement, then
    // calls the menu exit directly instead of clicking it. That way it also serves the revive row,
    // where the popup has already closed itself.
    void LeaveToMenu() {
        PopupBase::HideAllActivePopup();
        ASSERT_TRUE(h.RunUntil(Idle, 2));
        Over().BackToMainMenu();
        ASSERT_TRUE(h.RunUntil(Idle, 2));
    }
};

// Crosses win and loss with the three ways an offer can end. For a watched win the row reads: 100
// + 2 * 37 = 174 dollars, stage 4 to 5, no interstitial, one more doubling.
TEST_F(GameOverTest, SettlementByResultOfferAndVideo) {
    enum class Offer { RunsOut, Watched, Skipped };
    struct Case {
        bool win;
        Offer offer;
        int dollarsCredited;
        int stageAdvance;
        int interstitials;
        int revives;
        bool settled; ///< false: the popup closed for the revive
    };
    // A win brings an interstitial unless its video was watched to the end, and the watched loss
    // is the one row that leaves the popup unsettled.
    const Case cases[] = {
        {true, Offer::RunsOut, WON, 1, 1, 0, true},
        {true, Offer::Watched, 2 * WON, 1, 0, 0, true},
        {true, Offer::Skipped, WON, 1, 1, 0, true},
        // A loss pays nothing; its interstitial waits for the second loss.
        {false, Offer::RunsOut, 0, 0, 0, 0, true},
        {false, Offer::Watched, 0, 0, 0, 1, false},
        {false, Offer::Skipped, 0, 0, 0, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.win ? "win" : "loss") << " offer " << static_cast<int>(c.offer));
        StartFrom(4, START_DOLLARS);
        // Assigning in place zeroes the counts while the object registered with IStageFlow in
        // SetUp stays the same.
        flow = {};
        // StartFrom does not reset this total, so the rows compare it as a difference.
        int doublings = User().UserTotalDoubleDollar;
        // Has to be set before TakeOffer, whose click starts the video that ends with this result.
        h.Ads().Result = c.offer == Offer::Skipped ? AdResult::Skipped : AdResult::Finished;

        Over().Show(c.win, 1234, WON);
        ASSERT_TRUE(h.RunUntil(Idle, 2)); // opened: its pieces are on screen
        EXPECT_TRUE(Over().IsCountingDown());
        EXPECT_TRUE(Active(c.win ? Over().DoubleCoin : Over().Revive));
        EXPECT_FALSE(Active(c.win ? Over().Revive : Over().DoubleCoin));
        EXPECT_FALSE(Active(Over().GameOverButton)) << "no way on while the offer stands";
        if (c.offer == Offer::RunsOut) RunOutTheCountdown();
        else TakeOffer();

        // This reads the record in memory and the next check loads the stored one, so a credit
        // that was not saved fails only there.
        EXPECT_EQ(User().UserTotalDollar, START_DOLLARS + c.dollarsCredited);
        EXPECT_EQ(Stored().UserTotalDollar, START_DOLLARS + c.dollarsCredited) << "stored at once";
        EXPECT_EQ(Stored().CurrentStage, 4 + c.stageAdvance);
        EXPECT_EQ(Stored().UserTotalDoubleDollar, doublings + (c.win && c.offer == Offer::Watched ? 1 : 0));
        EXPECT_EQ(ShowsOf("video"), c.interstitials);
        EXPECT_EQ(flow.Revives, c.revives);
        // A revive closes the popup without settling it, so both values are false in that row.
        EXPECT_EQ(Over().IsPopupActive(), c.settled);
        EXPECT_EQ(Over().IsSettled(), c.settled);
        if (c.settled) {
            EXPECT_TRUE(Active(Over().GameOverButton));
            EXPECT_EQ(Active(Over().NextButton), c.win);
            EXPECT_EQ(Active(Over().RetryButton), !c.win);
        }
        // StartFrom filled the counter, so a settled loss leaves it one lower, while a win or a
        // revive leaves it full.
        EXPECT_EQ(Statics().InterstitialAdsCount,
                  !c.win && c.revives == 0 ? Const::INTERSTITIAL_ADS_COUNT - 1 : Const::INTERSTITIAL_ADS_COUNT);
        // Wins and losses both count towards the rate invitation once settled; a revive does not.
        EXPECT_EQ(Statics().CheckRateCount, c.settled ? Const::CHECKING_RATE - 1 : Const::CHECKING_RATE);
        LeaveToMenu();
        EXPECT_EQ(flow.Menu, 1);
    }
}

// The win is stored when the popup opens, and the video adds only the second share. A restart
// during the countdown therefore finds 137 dollars, and one after the video 174; crediting the
// double on top of the first share would give 211.
TEST_F(GameOverTest, AWinIsKeptWhenTheWindowClosesDuringTheOfferAndADoublingPaysOnce) {
    // Closed during the countdown: the stage and the dollars are stored.
    StartFrom(4, START_DOLLARS);
    Over().Show(true, 900, WON);
    ASSERT_TRUE(Over().IsCountingDown());
    // SetUp told the harness to stop answering prompts; the sign-in after a restart needs it to
    // answer again.
    h.SetPlayPrompts(true);
    h.Restart();
    ASSERT_TRUE(h.RunUntilSignedIn());
    EXPECT_EQ(User().CurrentStage, 5);
    EXPECT_EQ(User().UserTotalDollar, START_DOLLARS + WON);

    // Watched, then closed: twice the dollars, credited once.
    h.SetPlayPrompts(false);
    PopupBase::HideAllActivePopup();
    ASSERT_TRUE(h.RunUntil(Idle, 2));
    IStageFlow::Register(&flow);
    StartFrom(4, START_DOLLARS);
    Over().Show(true, 900, WON);
    TakeOffer();
    EXPECT_TRUE(Over().IsSettled());
    h.SetPlayPrompts(true);
    h.Restart();
    ASSERT_TRUE(h.RunUntilSignedIn());
    EXPECT_EQ(User().CurrentStage, 5);
    EXPECT_EQ(User().UserTotalDollar, START_DOLLARS + 2 * WON);
    // The first half ended without a doubling, so the total is exactly one.
    EXPECT_EQ(User().UserTotalDoubleDollar, 1);
}

// No ad result is set here, so the test relies on the back end finishing videos by default; a
// skipped one would bring no revive.
TEST_F(GameOverTest, ARevivedAttemptIsOfferedNoSecondReviveButStillTheDoubling) {
    StartFrom(7, START_DOLLARS);
    Over().Show(false, 300, WON);
    TakeOffer();
    EXPECT_EQ(flow.Revives, 1);
    EXPECT_FALSE(Over().IsPopupActive());
    ASSERT_TRUE(h.RunUntil(Idle, 2));

    // Lost again: settled at once, no offer.
    Over().Show(false, 500, WON);
    ASSERT_TRUE(h.RunUntil(Idle, 2));
    EXPECT_FALSE(Over().IsCountingDown());
    EXPECT_TRUE(Over().IsSettled());
    EXPECT_FALSE(Active(Over().ReviveDoubleButton));
    EXPECT_TRUE(Active(Over().RetryButton));
    Over().Retry();
    EXPECT_EQ(flow.Retries, 1);
    ASSERT_TRUE(h.RunUntil(Idle, 2));

    // Retry cleared the attempt: a new loss is offered the revive again;
    // and a revived attempt that wins is offered the doubling.
    Over().Show(false, 300, WON);
    TakeOffer();
    ASSERT_TRUE(h.RunUntil(Idle, 2));
    Over().Show(true, 900, WON);
    ASSERT_TRUE(h.RunUntil(Idle, 2));
    EXPECT_TRUE(Over().IsCountingDown());
    EXPECT_TRUE(Active(Over().DoubleCoin));
    // The doubling is still only on offer, so one share is stored: 100 + 37 = 137. The losses
    // before it were also passed WON and paid nothing.
    EXPECT_EQ(Stored().UserTotalDollar, START_DOLLARS + WON);
}

// StartFrom is called once, outside the loop, so shows and counter carry over from loss to loss:
// the shows go 0, 1, 1, 2.
TEST_F(GameOverTest, EverySecondLossWithoutAReviveBringsAnInterstitial) {
    StartFrom(3, START_DOLLARS);
    h.Ads().Result = AdResult::Skipped; // the offer is taken and skipped: settled at once
    for (int loss = 1; loss <= 4; ++loss) {
        Over().Show(false, 100, 0);
        TakeOffer();
        EXPECT_EQ(ShowsOf("video"), loss / 2) << "loss " << loss;
        // An odd loss takes the counter down to 1; the next one shows the interstitial and refills
        // it.
        EXPECT_EQ(Statics().InterstitialAdsCount, loss % 2 ? 1 : Const::INTERSTITIAL_ADS_COUNT) << "loss " << loss;
        LeaveToMenu();
    }
}

// The rate counter runs on through the loop. LeaveToMenu closes the invitation without an answer,
// which is why game 11 expects it again.
TEST_F(GameOverTest, TheRateInvitationComesAtTheTenthSettlementUntilAnswered) {
    StartFrom(3, START_DOLLARS);
    h.Ads().Result = AdResult::Skipped;
    for (int game = 1; game <= 11; ++game) {
        SCOPED_TRACE(game);
        Over().Show(false, 100, 0);
        TakeOffer();
        EXPECT_EQ(Popups().Rate()->IsPopupActive(), game >= 10);
        LeaveToMenu();
    }
    // Once rated, never again.
    User().IsAlreadyRate = true;
    Over().Show(false, 100, 0);
    TakeOffer();
    // Game 11 still brought the invitation, so its absence here comes from the flag.
    EXPECT_FALSE(Popups().Rate()->IsPopupActive());
}

TEST_F(GameOverTest, ABonusGameFollowsEveryTenthStageWonBeforeTheStageAdvances) {
    struct Case {
        int stage;
        bool bonus;
    };
    for (auto c : {Case{10, true}, Case{11, false}, Case{20, true}, Case{110, true}}) {
        SCOPED_TRACE(c.stage);
        StartFrom(c.stage, START_DOLLARS);
        // The number of games dealt keeps growing over the loop, so it is compared as a
        // difference.
        int dealt = Bonus().GamesDealt();
        Over().Show(true, 900, WON);
        RunOutTheCountdown();
        EXPECT_EQ(Bonus().IsPopupActive(), c.bonus);
        EXPECT_EQ(Bonus().GamesDealt(), dealt + (c.bonus ? 1 : 0));
        if (c.bonus) {
            // Dealt for the stage just won, not the one the record moved on to.
            long long base = BonusPrizeSettings::BaseAmount(c.stage);
            // Guards the remainder below against division by zero.
            ASSERT_GT(base, 0);
            for (int prize : Bonus().Prize) EXPECT_EQ(prize % base, 0) << prize;
        }
        EXPECT_EQ(Stored().CurrentStage, c.stage + 1);
        LeaveToMenu();
    }
}

TEST_F(GameOverTest, WithoutGameServicesThePopupOpensSettled) {
    Statics().IsPlayServicesAvailable = false;
    StartFrom(5, START_DOLLARS);
    // Comes after StartFrom, which would refill the counter.
    Statics().CheckRateCount = 1; // the rate rule would fire here with game services
    Over().Show(true, 900, WON);
    EXPECT_FALSE(Over().IsCountingDown());
    EXPECT_TRUE(Over().IsSettled());
    // Gives anything queued for a later frame time to appear before its absence is checked.
    h.RunFrames(3);
    EXPECT_EQ(ShowsOf("video"), 0);
    EXPECT_EQ(ShowsOf("rewardedVideo"), 0);
    EXPECT_FALSE(Popups().Rate()->IsPopupActive());
    EXPECT_EQ(Stored().UserTotalDollar, START_DOLLARS + WON);
}

// Game services stay on here, unlike in the test above, so the missing offer comes from the absent
// ads alone.
TEST_F(GameOverTest, WithAdsSwitchedOffNoOfferIsShown) {
    h.Engine().GetPlatform().Ads = nullptr;
    StartFrom(5, START_DOLLARS);
    for (bool win : {true, false}) {
        Over().Show(win, 900, WON);
        ASSERT_TRUE(h.RunUntil(Idle, 2));
        EXPECT_FALSE(Over().IsCountingDown());
        EXPECT_FALSE(Active(Over().ReviveDoubleButton));
        EXPECT_TRUE(Active(Over().GameOverButton));
        EXPECT_TRUE(Over().IsSettled());
        h.RunFrames(2);
        EXPECT_FALSE(NoFillShown()) << "the skipped interstitial tells nobody";
        LeaveToMenu();
    }
}

// The new total decides: 18 becomes 19 and reports nothing, 19 becomes 20 and reports, and 20
// becomes 21 and reports again.
TEST_F(GameOverTest, TheDoublingAchievementFromTheTwentiethDoubling) {
    for (int already : {18, 19, 20}) {
        StartFrom(6, START_DOLLARS);
        User().UserTotalDoubleDollar = already;
        // Reports from the previous turn would otherwise be counted in this one.
        h.Games().Reports.clear();
        Over().Show(true, 900, WON);
        TakeOffer();
        bool reported = std::count(h.Games().Reports.begin(), h.Games().Reports.end(),
                                   std::pair<std::string, double>{Const::ACHIEVEMENT_DOUBLE_EVERYTHING, 100}) == 1;
        EXPECT_EQ(reported, already + 1 >= 20) << already;
        LeaveToMenu();
    }
}

TEST_F(GameOverTest, EscapeWaitsForTheCountdownAndTheVideoThenActsAsMenu) {
    StartFrom(4, START_DOLLARS);
    Over().Show(false, 100, 0);
    ASSERT_TRUE(h.RunUntil(Idle, 2));
    h.PressKey(engine::Key::Escape);
    EXPECT_TRUE(Over().IsPopupActive());
    EXPECT_TRUE(Over().IsCountingDown());

    // Holds the video open until Answer is called, so Escape can be pressed while it is showing.
    h.Ads().AnswerLater = true;
    ASSERT_TRUE(h.Click(Over().ReviveDoubleButton->Path()));
    h.RunFrames(2);
    // If the video were not up, the Escape below would only test the countdown again.
    ASSERT_TRUE(Ads().IsShowing());
    h.PressKey(engine::Key::Escape);
    EXPECT_TRUE(Over().IsPopupActive());
    EXPECT_EQ(flow.Menu, 0);

    ASSERT_TRUE(h.Ads().Answer(AdResult::Skipped));
    h.RunFrames(2);
    ASSERT_TRUE(Over().IsSettled());
    h.PressKey(engine::Key::Escape);
    EXPECT_EQ(flow.Menu, 1);
    EXPECT_FALSE(Over().IsPopupActive());
}

} // namespace
