// The bonus game in the real game: the amounts per stage (table wraps
// included), three boxes and three more for a video, a box that opens once,
// every payment stored at once, and the lifetime achievement at 180 boxes.
#include "MetaFixture.h"

#include "meta/BonusPrizeBox.h"

using namespace tambrell;
using tambrell::test::MetaFixture;
using engine::AdResult;

namespace {

// Deals bonus games, presses their boxes through the input path and compares the amounts in the
// boxes with the player's money, live in User() and saved in Stored(). SetBonusPrize fills Prize
// with ten multiples of the stage's base amount, and box i carries Prize[i] as totaldollar. A deal
// has to finish opening before boxes are pressed, which is why Deal waits for Idle. Loops that
// play several games close the popup and wait again before the next deal.
class BonusPrizeTest : public MetaFixture {
protected:
    // at throws on an index without a box, so a wrong i fails the test instead of reading past the
    // end.
    BonusPrizeBox& Box(int i) { return *Bonus().BonusPrizeBox.at(static_cast<std::size_t>(i)).Get(); }
    /// Deals a game and waits until the popup has opened.
    void Deal(int stage) {
        Bonus().SetBonusPrize(stage);
        ASSERT_TRUE(h.RunUntil(Idle, 2));
    }
    /// Presses box i through the input path.
    void Press(int i) { ASSERT_TRUE(h.Click(Box(i).Owner().Path())); }
};

TEST_F(BonusPrizeTest, AmountsFollowTheStageRowAndItsWraps) {
    // b from the stage table's rows: 10 (8 Metal, 4 Bronze), 20 (6, 5, 1 Silver),
    // 100 (1 Silver, 5 Gold, 6 Diamond); after 100 the rows repeat with every
    // tier worth 5 more per wrap.
    struct Case {
        int stage;
        long long base;
    };
    // Stage 10 gives 8 + 8 = 16. Stage 200 still counts as one wrap, with tiers worth 5 more: 8 +
    // 45 + 60 = 113. Stage 201 is the first with two wraps, so Metal is worth 11 and Bronze 12: 99
    // + 36 = 135.
    const Case cases[] = {{10, 8 * 1 + 4 * 2},          {20, 6 * 1 + 5 * 2 + 1 * 3},  {100, 1 * 3 + 5 * 4 + 6 * 5},
                          {110, 8 * 6 + 4 * 7},         {200, 1 * 8 + 5 * 9 + 6 * 10}, {201, 9 * 11 + 3 * 12}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stage);
        EXPECT_EQ(BonusPrizeSettings::BaseAmount(c.stage), c.base);
        Deal(c.stage);
        ASSERT_EQ(Bonus().Prize.size(), 10u);
        int ordinary = 0, big = 0;
        for (int prize : Bonus().Prize) {
            // Each prize is the base times a whole factor, which makes the division below exact.
            // At stage 10, with a base of 16, the eight ordinary prizes lie from 112 to 160 and
            // the two big ones are 320 or 336.
            ASSERT_EQ(prize % c.base, 0) << prize;
            long long r = prize / c.base;
            if (r >= 7 && r <= 10) ++ordinary;
            else if (r >= 20 && r <= 21) ++big;
            else ADD_FAILURE() << "multiplier " << r;
        }
        EXPECT_EQ(ordinary, 8);
        EXPECT_EQ(big, 2);
        for (int j = 0; j < 10; ++j) {
            EXPECT_EQ(Box(j).totaldollar, Bonus().Prize[static_cast<std::size_t>(j)]);
            EXPECT_FALSE(Box(j).GetIsUnlock());
        }
        Bonus().Close();
        ASSERT_TRUE(h.RunUntil(Idle, 2));
    }
    // Shuffled: over a few deals the big amounts do not always sit in the last two boxes.
    bool moved = false;
    // 20 * 16 = 320 is the smallest big prize at stage 10, so a lower amount in either of the last
    // two boxes means a big one was dealt elsewhere. One deal may leave both at the end by chance,
    // hence up to five tries.
    for (int deal = 0; deal < 5 && !moved; ++deal) {
        Bonus().SetBonusPrize(10);
        moved = Bonus().Prize[8] < 20 * 16 || Bonus().Prize[9] < 20 * 16;
    }
    EXPECT_TRUE(moved);
}

TEST_F(BonusPrizeTest, ThreeBoxesThenThreeMoreForOneVideoEachPaidAndStoredAtOnce) {
    StartFrom(11, 0);
    Deal(10);
    long long paid = 0;
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(Active(Bonus().MainMenu)) << "the way out waits for the third box";
        Press(i);
        paid += Box(i).totaldollar;
        // Checked after every box: a save put off until the game ends would already fail at box 0.
        EXPECT_EQ(Stored().UserTotalDollar, paid) << "box " << i;
    }
    EXPECT_TRUE(Active(Bonus().MainMenu));
    ASSERT_TRUE(Active(Bonus().AdsFitur));
    Press(3); // a fourth box without the video
    EXPECT_FALSE(Box(3).GetIsUnlock());
    EXPECT_EQ(User().UserTotalDollar, paid);

    ASSERT_TRUE(h.Click(Bonus().AdsFitur->Path()));
    h.RunFrames(3);
    EXPECT_FALSE(Active(Bonus().AdsFitur));
    // The way out is hidden again until the three extra boxes are open.
    EXPECT_FALSE(Active(Bonus().MainMenu));
    // Presses four boxes, 3 to 6, although the video pays for three. Box 6 must stay shut, so its
    // amount is left out of paid.
    for (int i = 3; i < 7; ++i) {
        Press(i);
        if (i < 6) paid += Box(i).totaldollar;
    }
    EXPECT_FALSE(Box(6).GetIsUnlock()) << "exactly three more";
    EXPECT_EQ(Stored().UserTotalDollar, paid);
    EXPECT_EQ(Stored().UserTotalBonusPrize, 6);
    EXPECT_TRUE(Active(Bonus().MainMenu));
    EXPECT_FALSE(Active(Bonus().AdsFitur)) << "one video per bonus game";
    EXPECT_EQ(Bonus().DollarsPaid(), paid);
    // A lower bound: at least one refresh for each of the six payments, while further ones do no
    // harm.
    EXPECT_GE(flow.Refreshes, 6);
}

TEST_F(BonusPrizeTest, ABoxOpensOnce) {
    StartFrom(11, 0);
    Deal(10);
    // As many presses as there are free boxes: if repeats counted, boxes 1 and 2 could no longer
    // open below.
    for (int press = 0; press < 3; ++press) Press(0);
    Box(0).OpenBox(); // and from code, past the button
    EXPECT_EQ(User().UserTotalDollar, Box(0).totaldollar);
    EXPECT_EQ(User().UserTotalBonusPrize, 1);
    EXPECT_EQ(Bonus().Opened(), 1);
    Press(1);
    Press(2);
    EXPECT_TRUE(Box(2).GetIsUnlock()) << "the presses of the first box used none of the three";
}

TEST_F(BonusPrizeTest, NoThreeMoreWithoutAWatchedVideoOrWithoutGameServices) {
    struct Case {
        bool gameServices;
        bool adsOn;
        AdResult result;
        bool offered;
    };
    auto backEnd = h.Engine().GetPlatform().Ads;
    // In the first two rows the video is offered but earns nothing. In the last two it would
    // finish, yet it must not be offered, since either game services or the ads back end is
    // absent.
    const Case cases[] = {{true, true, AdResult::Skipped, true},
                          {true, true, AdResult::Failed, true},
                          {false, true, AdResult::Finished, false},
                          {true, false, AdResult::Finished, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.gameServices << c.adsOn << engine::AdResultName(c.result));
        Statics().IsPlayServicesAvailable = c.gameServices;
        h.Engine().GetPlatform().Ads = c.adsOn ? backEnd : nullptr;
        h.Ads().Result = c.result;
        Deal(10);
        for (int i = 0; i < 3; ++i) Press(i);
        EXPECT_EQ(Active(Bonus().AdsFitur), c.offered);
        if (c.offered) {
            ASSERT_TRUE(h.Click(Bonus().AdsFitur->Path()));
            h.RunFrames(3);
            PopupBase::HideAllActivePopup(); // the failure's notice
            ASSERT_TRUE(h.RunUntil(Idle, 2));
            // Hiding all popups takes the bonus popup away too. It is shown again without a new
            // deal, so the three opened boxes still count when its buttons are checked.
            Bonus().ActivatePopup();
            ASSERT_TRUE(h.RunUntil(Idle, 2));
        }
        EXPECT_TRUE(Active(Bonus().MainMenu)) << "only the way out";
        EXPECT_FALSE(Active(Bonus().AdsFitur));
        Press(3);
        EXPECT_FALSE(Box(3).GetIsUnlock());
        Bonus().Close();
        ASSERT_TRUE(h.RunUntil(Idle, 2));
    }
    h.Engine().GetPlatform().Ads = backEnd;
}

TEST_F(BonusPrizeTest, TheBountyHunterAchievementFromTheHundredAndEightiethBox) {
    StartFrom(11, 0);
    // Two short of 180, so the threshold falls on the second of the three boxes, with one box on
    // either side of it.
    User().UserTotalBonusPrize = 178;
    // The sizes collected below count from zero, so earlier reports have to go first.
    h.Games().Reports.clear();
    Deal(10);
    std::vector<std::size_t> reportsAfter;
    for (int i = 0; i < 3; ++i) {
        Press(i);
        reportsAfter.push_back(h.Games().Reports.size());
    }
    // The report is sent again for each box past the threshold, not just once: box 181 adds a
    // second one.
    EXPECT_EQ(reportsAfter, (std::vector<std::size_t>{0, 1, 2})); // boxes 179, 180, 181
    for (auto& report : h.Games().Reports)
        EXPECT_EQ(report, (std::pair<std::string, double>{Const::ACHIEVEMENT_BOUNTY_HUNTER, 100}));
    EXPECT_EQ(Stored().UserTotalBonusPrize, 181);
}

} // namespace
