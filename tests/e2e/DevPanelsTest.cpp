// The developer panels: absent without --dev; with it, F2 on the menu opens
// them, and the sandbox refuses any field that is not a whole number in its
// range, changing nothing, and stores and sets up a good stage. The ads panel
// asks the game's ads service for each kind; the gacha prize tester refuses
// bad fields, previews and checks the odds without touching the record, and
// gives and forces prizes through the real gacha; the reel toy spins on K
// and stops reel by reel.
#include "GameHarness.h"

#include "data/DataSelf.h"
#include "data/UserData.h"
#include "devtools/DevPanels.h"
#include "devtools/DevTextInput.h"
#include "devtools/GachaTester.h"
#include "devtools/Reel.h"
#include "devtools/Sandbox.h"
#include "devtools/Slots.h"
#include "devtools/UnitTests.h"
#include "engine/core/Engine.h"
#include "engine/storage/SettingsStore.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "gameplay/StageSettings.h"
#include "meta/GachaPrize.h"
#include "meta/PopupGacha.h"
#include "meta/SlotMachine.h"
#include "meta/SlotMachineItem.h"
#include "meta/SlotMachineManager.h"
#include "popups/PopupBase.h"
#include "screens/GameScreen.h"
#include "ui/DefaultSelector.h"
#include "ui/MenuSelector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <vector>

using namespace tambrell;
using engine::Key;
using tambrell::test::GameHarness;
using tambrell::test::HarnessOptions;

namespace {

// Drives the developer panels through the running game: each test boots to the menu with the
// panels switched on, opens a tool by keys and clicks or calls its component directly, and
// compares the game's state before and after. Three places hold that state: the live player record
// in DataSelf, the text stored under "User", and the stage rules or gacha of the current
// GameScreen. Refused input must leave them as they were, while accepted input must go through the
// game's own objects and, where stored, survive a restart. The panels open from the menu only, so
// a test returns there before it opens the next tool.
HarnessOptions Dev(bool on) {
    HarnessOptions o;
    o.DevPanels = on;
    return o;
}

// Ends with a slash so that a button's name can be appended directly; the last check in this file
// cuts the slash off to get the panel itself.
constexpr const char* ROOT = "GameScreen/DevPanels/Panel/";

/// F2 on the menu, then the root panel's button `name`.
void OpenTool(GameHarness& h, const std::string& name) {
    h.PressKey(Key::F2);
    // A failed ASSERT leaves only this helper, not the calling test, and it needs a function
    // returning void.
    ASSERT_TRUE(h.Click(ROOT + name)) << name;
    h.RunFrames(2);
}

// Returns the stored text as it is, without decoding it, so comparing two results shows whether
// the record was written with other content.
std::optional<std::string> StoredUser(GameHarness& h) { return h.Engine().GetPlatform().Storage->Get("User"); }

} // namespace

TEST(DevPanelsTest, OnlyADevRunHasThemAndF2OnTheMenuOpensThem) {
    {
        GameHarness h(Dev(false));
        h.Boot();
        ASSERT_TRUE(h.RunUntilMenu());
        // The argument true includes inactive objects, as the hidden panels found further down
        // show. A null here therefore means that the panel was never built, not that it is merely
        // hidden.
        EXPECT_EQ(h.Engine().FindComponent<DevPanels>(true), nullptr);
        EXPECT_EQ(h.Engine().FindComponent<SANDBOX>(true), nullptr);
        EXPECT_EQ(h.Engine().FindComponent<UnitTestAds>(true), nullptr);
        EXPECT_EQ(h.Engine().FindComponent<GachaTester>(true), nullptr);
        EXPECT_EQ(h.Engine().FindComponent<Slots>(true), nullptr) << "no reel toy in a player's run";
        EXPECT_EQ(h.Engine().FindComponent<Reel>(true), nullptr);
    }
    GameHarness h(Dev(true));
    h.Boot();
    ASSERT_TRUE(h.RunUntilMenu());
    auto* panels = h.Engine().FindComponent<DevPanels>(true);
    ASSERT_NE(panels, nullptr);
    EXPECT_FALSE(panels->IsShown());
    h.PressKey(Key::F2);
    EXPECT_TRUE(panels->IsShown());
    EXPECT_FALSE(GameScreen::Current()->MenuUI->ActiveSelf()) << "the menu steps aside";
    // Every control of both panels is reachable by keys from the panel's first focus.
    int defaults = 0;
    // Walks the focus links outward from each panel's default control. `seen` takes a control
    // once, which ends the walk on circular links, and missing links are skipped. Default must be
    // set, because the walk starts by following its links.
    for (auto* d : panels->Owner().GetComponentsInChildren<DefaultSelector>(true)) {
        ++defaults;
        std::set<MenuSelector*> seen{d->Default.Get()};
        std::vector<MenuSelector*> todo{d->Default.Get()};
        while (!todo.empty()) {
            auto* s = todo.back();
            todo.pop_back();
            for (auto dir : {Enum::SelectDirection::Left, Enum::SelectDirection::Right, Enum::SelectDirection::Up,
                             Enum::SelectDirection::Down})
                if (auto* next = s->GetLink(dir); next && seen.insert(next).second) todo.push_back(next);
        }
        // Inactive controls count too, so a button that is hidden at first still needs a link
        // leading to it.
        for (auto* s : d->Owner().GetComponentsInChildren<MenuSelector>(true))
            EXPECT_TRUE(seen.count(s)) << s->Owner().Path() << " cannot be reached";
    }
    // Without this count the loop would pass having checked nothing if no default control were
    // found.
    EXPECT_EQ(defaults, 4) << "the panel, the sandbox, the gacha tester and the reel toy";
    // Escape goes back one level: from a tool to the panel, then to the menu.
    ASSERT_TRUE(h.Click(std::string(ROOT) + "Sandbox"));
    h.RunFrames(1);
    auto* sandbox = h.Engine().FindComponent<SANDBOX>(true);
    // ActiveInHierarchy also requires the parents to be active, so the tool is really on screen.
    // After Escape, ActiveSelf shows that the tool itself was switched off, not just something
    // above it.
    ASSERT_TRUE(sandbox->Sandbox->ActiveInHierarchy());
    h.PressKey(Key::Escape);
    EXPECT_FALSE(sandbox->Sandbox->ActiveSelf());
    EXPECT_TRUE(panels->IsShown()) << "back on the panel, not on the menu";
    h.PressKey(Key::Escape);
    EXPECT_FALSE(panels->IsShown());
    EXPECT_TRUE(GameScreen::Current()->MenuUI->ActiveSelf());
    EXPECT_TRUE(PopupBase::PopupStack().empty()) << "Escape closed the panel and asked nothing";
}

TEST(DevPanelsTest, TheSandboxRefusesBadFieldsChangingNothingAndSetsUpAGoodStage) {
    GameHarness h(Dev(true));
    h.Boot();
    ASSERT_TRUE(h.RunUntilMenu());
    auto* sandbox = h.Engine().FindComponent<SANDBOX>(true);
    ASSERT_NE(sandbox, nullptr);
    auto* user = DataSelf::GetInstance()->User();
    auto* rules = GameScreen::Current()->StageSettings.Get();
    const int stage = user->CurrentStage;
    // A copy, so that it keeps the old values when the sandbox changes the rules.
    const auto before = rules->Stage;
    // Puts a valid value in every sandbox field, with the metal balls as the only ones on the
    // table, so the total equals `balls`. Each call also repairs a field spoilt by the previous
    // check.
    auto fill = [&](const std::string& balls) {
        for (auto* f : {&sandbox->maxturn, &sandbox->maxscore, &sandbox->SetMaxLaunchInput}) (*f)->SetText("3");
        for (auto* f : {&sandbox->bronzeball, &sandbox->silverball, &sandbox->goldenball, &sandbox->diamondball,
                        &sandbox->spinner, &sandbox->fire, &sandbox->ice})
            (*f)->SetText("0");
        sandbox->metalball->SetText(balls);
    };
    // "12abc" catches a parser that stops at the first letter, 0 and -1 lie below the range, and
    // 2147483648 is one more than a 32-bit int can hold.
    for (const char* bad : {"abc", "", "12abc", "-1", "0", "2147483648"}) {
        SCOPED_TRACE(bad);
        sandbox->SetStageInput->SetText(bad);
        EXPECT_FALSE(sandbox->SetStage());
        EXPECT_EQ(user->CurrentStage, stage);
        EXPECT_NE(sandbox->LastMessage().find("Stage"), std::string::npos) << "the message names the field";
        // All fields are made good first, so the turn count set next is the only reason for a
        // refusal.
        fill("2");
        sandbox->maxturn->SetText(bad);
        EXPECT_FALSE(sandbox->SetSandbox());
        EXPECT_EQ(rules->Stage.MaxTurn, before.MaxTurn);
    }
    // Every field is a valid number here; only the sum of 13 is too large, so the refusal comes
    // from the check across fields.
    fill("13");
    EXPECT_FALSE(sandbox->SetSandbox()) << "13 balls on a table of 12";
    EXPECT_EQ(rules->Stage.MaxTurn, before.MaxTurn);
    fill("7");
    EXPECT_TRUE(sandbox->SetSandbox());
    EXPECT_EQ(rules->Stage.MaxTurn, 3);
    // The metal balls are the first entry of the ball settings, so the 7 from the field arrives at
    // index 0.
    EXPECT_EQ(rules->Stage.BallSettings[0].count, 7);

    sandbox->SetStageInput->SetText("7");
    // One call changes both the player's record and the table in play, which the next two lines
    // check separately.
    EXPECT_TRUE(sandbox->SetStage());
    EXPECT_EQ(user->CurrentStage, 7);
    EXPECT_EQ(static_cast<int>(rules->StageNow()), 7) << "the table set up stage 7";
    h.Restart();
    ASSERT_TRUE(h.RunUntilMenu());
    // The record is fetched again, because the restart loads a new one and `user` belongs to the
    // run before it.
    EXPECT_EQ(DataSelf::GetInstance()->User()->CurrentStage, 7) << "stored for the next start";
}

TEST(DevPanelsTest, TheAdsPanelAsksTheGameAdsServiceForEachKindAndShowsTheOutcomes) {
    GameHarness h(Dev(true));
    h.Boot();
    ASSERT_TRUE(h.RunUntilMenu());
    auto* ads = h.Engine().FindComponent<UnitTestAds>(true);
    ASSERT_NE(ads, nullptr);
    h.PressKey(Key::F2);
    ASSERT_TRUE(h.Click(std::string(ROOT) + "Interstitial"));
    h.RunFrames(3);
    ASSERT_TRUE(h.Click(std::string(ROOT) + "Rewarded"));
    h.RunFrames(3);
    // Changes how the harness ends the ads that follow, so this second rewarded ad counts as
    // skipped and not as finished.
    h.Ads().Result = engine::AdResult::Skipped;
    ASSERT_TRUE(h.Click(std::string(ROOT) + "Rewarded"));
    h.RunFrames(3);
    // While one is under way (the key that closes the card reaches the
    // panel in the same frame), a press shows nothing more.
    h.Ads().AnswerLater = true;
    // With AnswerLater set, this ad stays open until Answer is called below.
    ASSERT_TRUE(h.Click(std::string(ROOT) + "Interstitial"));
    h.RunFrames(3);
    EXPECT_NE(ads->Status->text.find("one showing"), std::string::npos) << ads->Status->text;
    // Called directly while the ad is open: neither call may show an ad or change the counts.
    ads->ShowInterstitialAds();
    ads->ShowRewardedAds();
    h.Ads().Answer(engine::AdResult::Finished);
    h.RunFrames(3);
    // Six requests but four shows: interstitial, rewarded, rewarded, interstitial. The two made
    // while an ad was open are missing from the list.
    EXPECT_EQ(h.Ads().Shows, (std::vector<std::string>{"video", "rewardedVideo", "rewardedVideo", "video"}));
    const std::string status = ads->Status->text;
    // The two finished interstitials are the first one and the one answered late; the rewarded ads
    // split into one finished and one skipped.
    EXPECT_NE(status.find("interstitial: finished 2"), std::string::npos) << status;
    EXPECT_NE(status.find("rewarded: finished 1 skipped 1"), std::string::npos) << status;
    EXPECT_TRUE(ads->Owner().ActiveInHierarchy()) << "the panel stays for the next try";
}

TEST(DevPanelsTest, TheGachaTesterRefusesBadFieldsAndPreviewsAndChecksTheOddsLeavingTheRecordAlone) {
    GameHarness h(Dev(true));
    h.Boot();
    ASSERT_TRUE(h.RunUntilMenu());
    OpenTool(h, "Gacha prizes");
    auto* tester = h.Engine().FindComponent<GachaTester>(true);
    ASSERT_NE(tester, nullptr);
    ASSERT_TRUE(tester->Owner().ActiveInHierarchy());
    auto* gacha = GameScreen::Current()->SlotMachineManager.Get();
    const auto stored = StoredUser(h);
    // There has to be a stored record, as two empty results would compare equal and make the later
    // comparison meaningless.
    ASSERT_TRUE(stored);
    const int dollars = DataSelf::GetInstance()->User()->UserTotalDollar;
    // Looks at the stored text and the live record separately, since a change made in memory but
    // not yet saved would show only in the second. It also makes sure that no prize is waiting or
    // forced and that the tester is still the open panel.
    auto unchanged = [&] {
        EXPECT_EQ(StoredUser(h), stored) << "the stored record is as it was";
        EXPECT_EQ(DataSelf::GetInstance()->User()->UserTotalDollar, dollars);
        EXPECT_FALSE(GachaPrize::Pending());
        EXPECT_FALSE(gacha->ForcedPrize());
        EXPECT_FALSE(GameScreen::Current()->GachaUI->ActiveSelf());
        EXPECT_TRUE(tester->Owner().ActiveInHierarchy());
    };

    // Items run from 0 to 24, so 25 is the first number past the end, and 99999999999 does not fit
    // a 32-bit int.
    for (const char* bad : {"abc", "", "12abc", "-1", "25", "99999999999"}) {
        SCOPED_TRACE(bad);
        tester->ItemInput->SetText(bad);
        EXPECT_FALSE(tester->PreviewItem());
        EXPECT_FALSE(tester->GivePrize());
        EXPECT_FALSE(tester->ForceNextSpin());
        // rfind with position 0 matches only at the very start, so this tests that the message
        // begins with the field's name.
        EXPECT_EQ(tester->LastMessage().rfind("Item", 0), 0u) << "the message names the field: " << tester->LastMessage();
        EXPECT_EQ(tester->Message->text, tester->LastMessage()) << "and shows on the panel";
        unchanged();
    }
    // 0 and 1000001 are well-formed whole numbers and are refused for their size alone.
    for (const char* bad : {"0", "abc", "1000001", ""}) {
        SCOPED_TRACE(bad);
        tester->DrawsInput->SetText(bad);
        EXPECT_FALSE(tester->CheckOdds());
        EXPECT_EQ(tester->LastMessage().rfind("Draws", 0), 0u) << tester->LastMessage();
        EXPECT_FALSE(tester->LastOdds());
    }

    tester->ItemInput->SetText("8");
    ASSERT_TRUE(tester->PreviewItem());
    EXPECT_EQ(tester->Preview->ItemId, ItemId::Ball8);
    EXPECT_EQ(tester->Preview->ItemTier, SANDBOX::GachaTier(ItemId::Ball8).value());
    // 8 + 17 = 25, one past item 24, so the selection wraps to 0.
    tester->Step(17);
    EXPECT_EQ(tester->ItemInput->Text(), "0") << "round past the last item";
    EXPECT_EQ(tester->Preview->ItemId, ItemId::Ball0);

    tester->DrawsInput->SetText(std::to_string(GachaTester::DEFAULT_DRAWS));
    // `auto` makes a copy of the generator. If the odds check drew from the game's own sequence,
    // the next number of the copy and that of the original would differ.
    auto sequence = h.Engine().GetRandom();
    ASSERT_TRUE(tester->CheckOdds());
    EXPECT_EQ(sequence.Next(), h.Engine().GetRandom().Next()) << "the game's random sequence is untouched";
    const auto& odds = *tester->LastOdds();
    EXPECT_EQ(odds.Draws, GachaTester::DEFAULT_DRAWS);
    EXPECT_LT(odds.LargestGap, 0.5) << "the shown figures are the ones the draw gives";
    // The figures on the panel must be the gacha's own odds, item by item, so that a change to the
    // draw shows up in the tester.
    const auto shown = gacha->Draw().Odds();
    for (std::size_t i = 0; i < shown.size(); ++i) EXPECT_DOUBLE_EQ(odds.Shown[i], shown[i]);
    unchanged();
}

TEST(DevPanelsTest, TheGachaTesterGivesAndForcesPrizesThroughTheRealGachaAndTheyAreStored) {
    GameHarness h(Dev(true));
    h.Boot();
    ASSERT_TRUE(h.RunUntilMenu());
    auto* user = DataSelf::GetInstance()->User();
    // Ball8 must not be owned yet: the first prize then takes the path for a new item and the
    // second the path for one already owned.
    ASSERT_FALSE(user->ItemDictionary[ItemId::Ball8].IsPurchased);
    user->UserTotalDollar = 1000;
    auto* screen = GameScreen::Current();
    auto* gacha = screen->SlotMachineManager.Get();
    auto* popup = gacha->Gacha->PopupGacha.Get();
    auto* panels = h.Engine().FindComponent<DevPanels>(true);
    auto* tester = h.Engine().FindComponent<GachaTester>(true);
    const ItemTier diamond = SANDBOX::GachaTier(ItemId::Ball8).value();
    // Gives Ball8 once and walks back to the menu, where the next F2 is accepted. The half-second
    // waits let the popup settle before and after it is closed.
    auto give = [&] {
        OpenTool(h, "Gacha prizes");
        tester->ItemInput->SetText("8");
        ASSERT_TRUE(h.Click("GameScreen/DevPanels/GachaTester/Give prize"));
        h.RunFrames(2);
        EXPECT_FALSE(panels->IsShown()) << "the panels step aside for the gacha panel";
        EXPECT_EQ(h.Screen(), "gacha");
        ASSERT_TRUE(popup->IsPopupActive());
        EXPECT_EQ(popup->SlotMachineItem->ItemId, ItemId::Ball8);
        h.RunSeconds(0.5);
        popup->CloseButton->Press();
        h.RunSeconds(0.5);
        gacha->BackButton->Press();
        ASSERT_TRUE(h.RunUntilMenu());
    };
    give();
    EXPECT_TRUE(user->ItemDictionary[ItemId::Ball8].IsPurchased) << "a new item is owned";
    // A given prize is free, unlike a spin, and a new item pays nothing, so the 1000 dollars are
    // unchanged.
    EXPECT_EQ(user->UserTotalDollar, 1000);
    give();
    EXPECT_EQ(user->UserTotalDollar, 1000 + GachaPrize::Compensation(diamond)) << "owned: its tier's amount";

    // A forced spin taken back before it is used; clearing again is refused.
    OpenTool(h, "Gacha prizes");
    // Nothing has been forced yet, so there is nothing to clear and the call reports false.
    EXPECT_FALSE(tester->ClearForcedSpin());
    tester->ItemInput->SetText("7");
    ASSERT_TRUE(tester->ForceNextSpin());
    h.RunFrames(2);
    ASSERT_TRUE(tester->ClearForcedSpin());
    EXPECT_FALSE(gacha->ForcedPrize());
    EXPECT_EQ(tester->LastMessage(), "the next paid spin draws as usual");
    // Forcing a spin opened the gacha panel, so its own Back button leads to the menu.
    gacha->BackButton->Press();
    ASSERT_TRUE(h.RunUntilMenu());

    // Forced: the next paid spin brings Ball5 to the pay line, paid and
    // revealed as any spin; the one after draws again.
    OpenTool(h, "Gacha prizes");
    tester->ItemInput->SetText("5");
    ASSERT_TRUE(tester->ForceNextSpin());
    h.RunFrames(2);
    EXPECT_EQ(h.Screen(), "gacha");
    ASSERT_TRUE(gacha->ForcedPrize());
    // Read after forcing, so the difference later is made up of the spin's price and any
    // compensation.
    const int beforeSpin = user->UserTotalDollar;
    // Whether Ball5 is already owned decides the payout, so it is noted before the prize is handed
    // over.
    const bool ownedBefore = user->ItemDictionary[ItemId::Ball5].IsPurchased;
    gacha->Owner().Find("SpinButton")->GetComponent<engine::Button>()->Press();
    // After 0.4 s the popup is not up yet, but the price is already taken and the prize is
    // pending: payment and result are settled when the spin starts, not when it is revealed.
    h.RunSeconds(0.4);
    EXPECT_EQ(user->UserTotalDollar, beforeSpin - GachaPrize::PRICE);
    ASSERT_TRUE(GachaPrize::Pending());
    EXPECT_EQ(GachaPrize::Pending()->ItemId, ItemId::Ball5) << "the forced prize is paid for and stored";
    EXPECT_FALSE(gacha->ForcedPrize()) << "used once";
    // The reveal comes only when the reels have run out, so up to 30 s are allowed for it.
    ASSERT_TRUE(h.RunUntil([&] { return popup->IsPopupActive(); }, 30));
    EXPECT_EQ(popup->SlotMachineItem->ItemId, ItemId::Ball5);
    EXPECT_TRUE(user->ItemDictionary[ItemId::Ball5].IsPurchased);
    // A new Ball5 costs the plain price. An owned one costs the price less its tier's
    // compensation, paid on reveal.
    const int paidBack = ownedBefore ? GachaPrize::Compensation(SANDBOX::GachaTier(ItemId::Ball5).value()) : 0;
    EXPECT_EQ(user->UserTotalDollar, beforeSpin - GachaPrize::PRICE + paidBack);

    // Kept as a number, because the record that `user` points to belongs to the run that ends
    // here.
    const int dollars = user->UserTotalDollar;
    h.Restart();
    ASSERT_TRUE(h.RunUntilMenu());
    auto* again = DataSelf::GetInstance()->User();
    EXPECT_TRUE(again->ItemDictionary[ItemId::Ball8].IsPurchased) << "saved through the game's own path";
    EXPECT_TRUE(again->ItemDictionary[ItemId::Ball5].IsPurchased);
    EXPECT_EQ(again->UserTotalDollar, dollars);
}

TEST(DevPanelsTest, TheReelToySpinsOnKAndStopsReelByReelOnDistinctOffsets) {
    GameHarness h(Dev(true));
    h.Boot();
    ASSERT_TRUE(h.RunUntilMenu());
    OpenTool(h, "Reel toy");
    auto* slots = h.Engine().FindComponent<Slots>(true);
    ASSERT_NE(slots, nullptr);
    ASSERT_TRUE(slots->Owner().ActiveInHierarchy());
    ASSERT_EQ(slots->Reels.size(), 3u);
    // Reads the world height of each tile on a reel, in child order, which need not be the order
    // from bottom to top.
    auto heights = [](Reel& reel) {
        std::vector<float> out;
        for (std::size_t i = 0; i < reel.Owner().ChildCount(); ++i) out.push_back(Reel::WorldHeight(*reel.Owner().Child(i)));
        return out;
    };
    // Sorted, because the tiles may take the offsets in any order when a reel stops; both lists
    // are compared by size.
    std::vector<float> offsets(Reel::OFFSETS.begin(), Reel::OFFSETS.end());
    std::sort(offsets.begin(), offsets.end());

    // The second round starts from tiles placed by a stop instead of the first layout, so it shows
    // that the toy can be spun again.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        h.PressKey(Key::K);
        ASSERT_TRUE(slots->IsSpinning());
        for (auto& reel : slots->Reels) {
            EXPECT_TRUE(reel->spin);
            EXPECT_FLOAT_EQ(reel->speed, Reel::START_SPEED);
        }
        EXPECT_FALSE(slots->StartSpin()) << "no second start while the reels run";
        // Frame by frame: the tiles run down and wrap within (0, 600]; the
        // reels stop in order, each 1 or 2 whole seconds after the one before.
        std::vector<int> stoppedAt(slots->Reels.size(), -1);
        int frame = 0;
        // Three reels at no more than 2 s each take up to 6 s, so 8 s of frames is enough and
        // still ends the loop if a reel never stops.
        while (slots->IsSpinning() && frame < 8 * 60) {
            h.RunFrames(1);
            ++frame;
            for (std::size_t r = 0; r < slots->Reels.size(); ++r) {
                auto& reel = *slots->Reels[r];
                if (!reel.spin && stoppedAt[r] < 0) stoppedAt[r] = frame;
                // Only running reels are held to the wrap range; a stopped one has been placed on
                // its offsets, which are checked afterwards.
                if (reel.spin)
                    for (float y : heights(reel)) ASSERT_TRUE(y > 0 && y <= Reel::WRAP) << y;
            }
        }
        ASSERT_FALSE(slots->IsSpinning());
        // Frame 0 is the key press, so the first reel's gap is measured from K and each later one
        // from the stop before it.
        int before = 0;
        for (std::size_t r = 0; r < stoppedAt.size(); ++r) {
            // Frames turned into seconds at 60 per second. The 0.05 s allowed below is three
            // frames, far less than the distance between the permitted gaps of 1 and 2 s.
            double gap = (stoppedAt[r] - before) / 60.0;
            EXPECT_TRUE(std::abs(gap - 1) < 0.05 || std::abs(gap - 2) < 0.05) << "reel " << r << " after " << gap << " s";
            before = stoppedAt[r];
            auto* reel = slots->Reels[r].Get();
            // The offsets are relative to the reel's parent, so its height is subtracted from the
            // world heights before comparing.
            const float base = Reel::WorldHeight(*reel->Owner().Parent());
            auto placed = heights(*reel);
            for (float& y : placed) y -= base;
            std::sort(placed.begin(), placed.end());
            // Matching the sorted lists pair by pair also fails when two tiles share an offset, as
            // another offset is then left without a tile.
            for (std::size_t i = 0; i < placed.size(); ++i) EXPECT_NEAR(placed[i], offsets[i], 1e-3);
        }
    }
    h.PressKey(Key::Escape);
    EXPECT_FALSE(slots->Owner().ActiveInHierarchy());
    // Dropping the trailing slash from ROOT gives the path of the panel, which must be active
    // again once the tool has closed.
    EXPECT_TRUE(h.Find(std::string(ROOT).substr(0, std::string(ROOT).size() - 1))->ActiveSelf()) << "back on the panel";
}
