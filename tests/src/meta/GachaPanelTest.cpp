// The gacha panel in the running game: paying, the reel bringing the paid
// prize to the pay line drawn on the machine, the prize given (owned or
// compensated), not enough money, the back button and Escape during a spin,
// and a spin whose reveal never came because the game was closed.
#include "MetaRig.h"

#include "core/Const.h"
#include "data/StaticTables.h"
#include "data/DataStatic.h"
#include "engine/anim/Animator.h"
#include "engine/input/Input.h"
#include "meta/GachaPrize.h"

using namespace tambrell;
using tambrell::test::GameHarness;
using tambrell::test::MetaRig;

namespace {

test::HarnessOptions Seeded(std::uint64_t seed) {
    test::HarnessOptions o;
    o.Seed = seed;
    return o;
}

ItemTier TierOf(ItemId id) {
    for (const auto& row : DataStatic::GetInstance()->StaticGachaTable()->dataArray)
        if (row.ITEMID == id) return row.ITEMTIER;
    throw std::logic_error("no row");
}

} // namespace

TEST(GachaPanelTest, EverySpinPaysFirstAndGivesTheFaceOnThePayLine) {
    for (std::uint64_t seed : {1u, 7u, 23u}) {
        GameHarness h(Seeded(seed));
        h.Boot();
        ASSERT_TRUE(h.RunUntilSignedIn());
        MetaRig rig(h);
        rig.User().UserTotalDollar = 5000;
        rig.OpenGacha();
        for (int spin = 0; spin < 3; ++spin) {
            SCOPED_TRACE("seed " + std::to_string(seed) + ", spin " + std::to_string(spin));
            int dollarsBefore = rig.User().UserTotalDollar;
            int ownedBefore = GachaPrize::CountOwned(rig.User());
            rig.PressSpin();
            EXPECT_EQ(rig.User().UserTotalDollar, dollarsBefore - GachaPrize::PRICE);
            auto pending = GachaPrize::Pending();
            ASSERT_TRUE(pending) << "the prize is drawn and stored when paying";
            EXPECT_FALSE(rig.Gacha->BackButton->Owner().ActiveInHierarchy()) << "back is hidden while spinning";
            ASSERT_TRUE(rig.RunUntilPrizeShown());

            auto [face, distance] = rig.FaceOnPayLine();
            ASSERT_NE(face, nullptr);
            EXPECT_LT(distance, 0.5f) << "a face stands on the pay line";
            EXPECT_EQ(face->ItemId, pending->ItemId) << "the face on the pay line is the paid prize";
            EXPECT_EQ(face->ItemTier, pending->ItemTier);
            EXPECT_EQ(rig.Prize().SlotMachineItem->ItemId, face->ItemId) << "the popup shows that face";
            EXPECT_FALSE(GachaPrize::Pending()) << "given: nothing pending";
            EXPECT_TRUE(rig.User().ItemDictionary[face->ItemId].IsPurchased);
            int paidBack = rig.Prize().IsPurchased() ? GachaPrize::Compensation(face->ItemTier) : 0;
            EXPECT_EQ(rig.User().UserTotalDollar, dollarsBefore - GachaPrize::PRICE + paidBack);
            EXPECT_EQ(GachaPrize::CountOwned(rig.User()), ownedBefore + (rig.Prize().IsPurchased() ? 0 : 1));

            const ItemId prizeId = face->ItemId;
            rig.ClosePrize();
            EXPECT_TRUE(rig.Gacha->BackButton->Owner().ActiveInHierarchy());
            // The idle reel starts again from where it stopped: the prize
            // stays on the pay line.
            auto [idleFace, idleDistance] = rig.FaceOnPayLine();
            EXPECT_EQ(idleFace->ItemId, prizeId);
        }
        EXPECT_GE(rig.Refreshes, 3 * 2) << "the dollar counters follow each payment and each prize";
        h.Stop();
    }
}

TEST(GachaPanelTest, OwnedPrizePaysItsTierAndTheTenthItemReportsTheCollector) {
    GameHarness h;
    h.Boot();
    ASSERT_TRUE(h.RunUntilSignedIn());
    MetaRig rig(h);
    auto& user = rig.User();
    // One owned item of each tier: each pays its own amount and changes no item.
    const std::pair<ItemId, int> owned[] = {
        {ItemId::Ball0, 150}, {ItemId::Ball2, 200}, {ItemId::Ball4, 400}, {ItemId::Ball6, 600}, {ItemId::Ball8, 700}};
    for (auto [id, dollars] : owned) {
        user.ItemDictionary[id].IsPurchased = true;
        auto items = user.ItemDictionary;
        int before = user.UserTotalDollar;
        auto out = GachaPrize::Award(user, {id, TierOf(id)});
        EXPECT_TRUE(out.WasOwned) << Enum::Name(id);
        EXPECT_EQ(user.UserTotalDollar - before, dollars) << Enum::Name(id);
        EXPECT_EQ(user.ItemDictionary, items);
    }
    // The six starting items and the four balls above are ten: the collector
    // was reported on each of those prizes from the tenth owned item on.
    h.Games().Reports.clear();
    int before = user.UserTotalDollar;
    auto out = GachaPrize::Award(user, {ItemId::Ball9, ItemTier::Diamond});
    EXPECT_FALSE(out.WasOwned);
    EXPECT_EQ(user.UserTotalDollar, before) << "a new item pays nothing";
    EXPECT_TRUE(user.ItemDictionary[ItemId::Ball9].IsPurchased);
    EXPECT_EQ(out.OwnedCount, 11);
    ASSERT_EQ(h.Games().Reports.size(), 1u);
    EXPECT_EQ(h.Games().Reports[0], std::make_pair(Const::ACHIEVEMENT_COLLECTOR, 100.0));
    h.Stop();
}

TEST(GachaPanelTest, NineOwnedItemsReportNothing) {
    GameHarness h;
    h.Boot();
    ASSERT_TRUE(h.RunUntilSignedIn());
    MetaRig rig(h);
    auto& user = rig.User();
    h.Games().Reports.clear();
    for (auto id : {ItemId::Ball1, ItemId::Ball2}) GachaPrize::Award(user, {id, TierOf(id)});
    EXPECT_EQ(GachaPrize::CountOwned(user), 8);
    auto out = GachaPrize::Award(user, {ItemId::Ball3, TierOf(ItemId::Ball3)});
    EXPECT_EQ(out.OwnedCount, 9);
    EXPECT_TRUE(h.Games().Reports.empty());
    GachaPrize::Award(user, {ItemId::Ball4, TierOf(ItemId::Ball4)});
    EXPECT_EQ(h.Games().Reports.size(), 1u) << "the tenth item, counting the starting ones";
    h.Stop();
}

TEST(GachaPanelTest, BelowThePriceNothingIsSpentAndThePlayerIsTold) {
    GameHarness h;
    h.Boot();
    ASSERT_TRUE(h.RunUntilSignedIn());
    MetaRig rig(h);
    rig.OpenGacha();
    rig.User().UserTotalDollar = 499;
    rig.PressSpin();
    h.RunSeconds(1);
    EXPECT_EQ(rig.User().UserTotalDollar, 499);
    EXPECT_FALSE(rig.Gacha->IsPlaying());
    EXPECT_FALSE(GachaPrize::Pending());
    EXPECT_NE(std::find(h.PromptsPlayed().begin(), h.PromptsPlayed().end(), "Info:Shop/NotEnoughMoney"),
              h.PromptsPlayed().end());

    rig.User().UserTotalDollar = 500;
    rig.PressSpin();
    EXPECT_TRUE(rig.Gacha->IsPlaying());
    EXPECT_EQ(rig.User().UserTotalDollar, 0);
    h.Stop();
}

TEST(GachaPanelTest, EscapeGoesBackWhenIdleOnlyAndASecondPressDoesNotPayTwice) {
    GameHarness h;
    h.Boot();
    ASSERT_TRUE(h.RunUntilSignedIn());
    MetaRig rig(h);
    rig.User().UserTotalDollar = 2000;
    rig.OpenGacha();
    h.PressKey(engine::Key::Escape);
    h.RunSeconds(0.5); // the back button's pressed look, then its action
    EXPECT_EQ(rig.GachaBacks, 1) << "idle: Escape is the back button";

    rig.PressSpin();
    rig.Gacha->PlayGacha(); // a second press during the spin
    EXPECT_EQ(rig.User().UserTotalDollar, 1500);
    h.PressKey(engine::Key::Escape);
    h.RunSeconds(1);
    EXPECT_EQ(rig.GachaBacks, 1) << "spinning: Escape does nothing";
    ASSERT_TRUE(rig.RunUntilPrizeShown());
    h.RunSeconds(0.5); // opened
    h.PressKey(engine::Key::Escape);
    h.RunSeconds(0.5);
    EXPECT_EQ(rig.GachaBacks, 1) << "the prize popup takes Escape";
    EXPECT_FALSE(rig.Prize().IsPopupActive()) << "Escape closes the prize popup";
    h.RunSeconds(0.5);
    h.PressKey(engine::Key::Escape);
    h.RunSeconds(0.5);
    EXPECT_EQ(rig.GachaBacks, 2);
    h.Stop();
}

// The prize popup's own states: a new item and an owned one each have their
// reveal (the prize springing in past its size and settling), the popup
// takes Escape once its panel has opened, as every popup does, while the
// reveal still plays, and closes by its own close state.
TEST(GachaPanelTest, EachPrizeHasItsRevealAndThePopupTakesEscapeOnceOpen) {
    struct Case {
        bool Owned;
        const char *Show, *Reveal, *Idle, *Close;
        const char* Springs; ///< what springs in past its size
    };
    const Case cases[] = {
        {false, "ShowItem", "RevealItem", "ItemIdle", "CloseItem", "Content/Face"},
        {true, "ShowDollar", "RevealDollar", "DollarIdle", "CloseDollar", "Content/OwnedItem/Dollar"},
    };
    GameHarness h;
    h.Boot();
    ASSERT_TRUE(h.RunUntilSignedIn());
    MetaRig rig(h);
    rig.User().UserTotalDollar = 5000;
    rig.OpenGacha();
    auto& popup = rig.Prize();
    auto& anim = *popup.Owner().GetComponent<engine::Animator>();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Show);
        rig.PressSpin();
        auto pending = GachaPrize::Pending();
        ASSERT_TRUE(pending);
        // The prize is drawn when paying: owned or not before it is shown.
        rig.User().ItemDictionary[pending->ItemId].IsPurchased = c.Owned;
        ASSERT_TRUE(rig.RunUntilPrizeShown());
        EXPECT_EQ(popup.IsPurchased(), c.Owned);
        auto* springs = popup.Owner().Find(c.Springs);
        ASSERT_NE(springs, nullptr);
        float smallest = 10, largest = 0;
        bool tookKeysWhileRevealing = false;
        for (int frame = 0; frame < 90 && anim.CurrentState() != c.Idle; ++frame) {
            h.RunFrames(1);
            float scale = springs->GetTransform().LocalScale.x;
            smallest = std::min(smallest, scale);
            largest = std::max(largest, scale);
            if (anim.CurrentState() == c.Reveal && !PopupBase::AlredyTriggerClose()) tookKeysWhileRevealing = true;
        }
        EXPECT_EQ(anim.CurrentState(), c.Idle) << "the reveal ends in its idle state";
        EXPECT_LT(smallest, 0.2f) << "it springs out of nothing";
        EXPECT_GT(largest, 1.03f) << "past its size";
        EXPECT_NEAR(springs->GetTransform().LocalScale.x, 1, 0.05f) << "and settles";
        EXPECT_TRUE(tookKeysWhileRevealing) << "the popup takes keys once its panel has opened";
        EXPECT_EQ(popup.Owner().Find("Content/NewItem")->ActiveSelf(), !c.Owned);
        EXPECT_EQ(popup.Owner().Find("Content/OwnedItem")->ActiveSelf(), c.Owned);

        h.PressKey(engine::Key::Escape); // its Ok: the pressed look, then the close
        ASSERT_TRUE(h.RunUntil([&] { return !popup.IsPopupActive(); }, 1));
        h.RunFrames(2);
        EXPECT_EQ(anim.CurrentState(), c.Close);
        h.RunSeconds(0.5);
        EXPECT_FALSE(popup.Content->ActiveSelf()) << "closed";
        EXPECT_FALSE(PopupBase::AlredyTriggerClose());
        EXPECT_EQ(rig.GachaBacks, 0) << "Escape closed the popup only";
    }
    h.Stop();
}

TEST(GachaPanelTest, ClosingTheGameMidSpinGivesThePrizeExactlyOnceAtTheNextStart) {
    GameHarness h;
    h.Boot();
    ASSERT_TRUE(h.RunUntilSignedIn());
    SpriteList prize{};
    int ownedBefore = 0;
    bool wasOwned = false;
    // The rig outlives the restart: the closing game still calls its hooks.
    MetaRig rig(h);
    {
        rig.User().UserTotalDollar = 500;
        ownedBefore = GachaPrize::CountOwned(rig.User());
        rig.OpenGacha();
        rig.PressSpin();
        h.RunSeconds(0.6); // 1 s after the press
        ASSERT_TRUE(GachaPrize::Pending());
        prize = *GachaPrize::Pending();
        wasOwned = rig.User().ItemDictionary[prize.ItemId].IsPurchased;
        ASSERT_FALSE(rig.Prize().IsPopupActive());
    }
    h.Restart(); // the window closed: the run ends with no further save
    ASSERT_TRUE(h.RunUntilSignedIn());
    auto& stored = *DataSelf::GetInstance()->User();
    EXPECT_EQ(stored.UserTotalDollar, 0) << "the payment was stored";
    {
        MetaRig rig(h); // init gives what is pending
        EXPECT_FALSE(GachaPrize::Pending());
        EXPECT_TRUE(rig.User().ItemDictionary[prize.ItemId].IsPurchased);
        EXPECT_EQ(rig.User().UserTotalDollar, wasOwned ? GachaPrize::Compensation(prize.ItemTier) : 0);
        EXPECT_EQ(GachaPrize::CountOwned(rig.User()), ownedBefore + (wasOwned ? 0 : 1));
    }
    // And never twice: another start finds nothing pending.
    int dollars = DataSelf::GetInstance()->User()->UserTotalDollar;
    h.Restart();
    ASSERT_TRUE(h.RunUntilSignedIn());
    MetaRig again(h);
    EXPECT_EQ(again.User().UserTotalDollar, dollars);
    EXPECT_EQ(GachaPrize::CountOwned(again.User()), ownedBefore + (wasOwned ? 0 : 1));
    h.Stop();
}
