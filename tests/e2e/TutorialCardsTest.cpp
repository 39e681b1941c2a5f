// The first start's tutorial cards, played as a player would: the keys and
// a swipe step through them, the close control appears on the last card
// only, closing stores the tutorial as done and hands the focus to Play, and
// the next start goes straight to the menu.
#include "GameHarness.h"

#include "data/DataSelf.h"
#include "data/UserData.h"
#include "engine/core/Engine.h"
#include "engine/ui/Label.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollView.h"
#include "gameplay/InterfaceMotion.h"
#include "popups/PopupBase.h"
#include "screens/GameScreen.h"
#include "tutorial/TutorialUI.h"
#include "ui/Carousel.h"
#include "ui/DragSnapper.h"
#include "ui/MenuSelector.h"
#include "ui/TranslatedText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

using namespace tambrell;
using engine::Key;
using tambrell::test::GameHarness;
using tambrell::test::HarnessOptions;

namespace {

// With PlayTutorial off the harness leaves the cards alone, so the tests can press the keys
// themselves.
HarnessOptions DriveTheCards() {
    HarnessOptions o;
    o.PlayTutorial = false;
    return o;
}

// Each test calls Boot first: screen and cards stay null until it has found them, and the other
// helpers follow those pointers without checking.
class TutorialCardsTest : public ::testing::Test {
protected:
    void Boot(bool television = false) {
        // The device kind is set before the game boots, so the cards are built with it already
        // known.
        h.Device().Television = television;
        h.Boot();
        // Being on the tutorial screen is not enough: a question still open or just closing could
        // take the first key press, so the wait also covers the popup stack and the closing flag.
        ASSERT_TRUE(h.RunUntil([&] { return h.Screen() == "tutorial" && PopupBase::PopupStack().empty() && !PopupBase::AlredyTriggerClose(); }))
            << "a first start shows the cards after the sign-in's questions";
        screen = GameScreen::Current();
        cards = screen->TutorialUI->GetComponent<TutorialUI>();
        ASSERT_NE(cards, nullptr);
    }
    bool Settled() { return h.RunUntil([&] { return !cards->Snapper->IsSnapping(); }, 2); }
    // Waiting for the snap to end, then two frames more, lets the index, text and close control
    // catch up before the caller looks at them.
    void Press(Key key) {
        h.PressKey(key);
        ASSERT_TRUE(Settled());
        h.RunFrames(2);
    }
    bool CloseShown() const { return cards->Trigger->ActiveInHierarchy(); }
    float CardScale(int i) const { return cards->Container->Children[static_cast<std::size_t>(i)]->Owner().GetTransform().LocalScale.x; }
    // Gives the name of the one focused selector, an empty string for none, or "several" for two
    // or more. Comparing with "PlayButton" thus also proves that nothing else holds the focus.
    std::string Focused() const {
        std::string found;
        for (auto* s : screen->MenuUI->GetComponentsInChildren<MenuSelector>())
            if (s->IsSelectActive()) found = found.empty() ? s->Owner().Name() : "several";
        return found;
    }

    GameHarness h{DriveTheCards()};
    GameScreen* screen = nullptr;
    TutorialUI* cards = nullptr;
};

} // namespace

TEST_F(TutorialCardsTest, KeysStepThroughTheCardsCloseOnTheLastGivesPlayTheFocusAndTheNextStartSkipsThem) {
    Boot();
    EXPECT_EQ(cards->Index(), 0);
    EXPECT_EQ(cards->CardCount(), 5);
    EXPECT_FALSE(CloseShown()) << "no close control before the last card";
    EXPECT_FALSE(screen->MainMenuSelector->ActiveSelf()) << "the menu's selectors wait behind the cards";
    EXPECT_EQ(cards->InfoText->Key, "Tutorial/Mobile/0");
    EXPECT_FALSE(cards->InfoText->Owner().GetComponent<engine::Label>()->text.empty());

    // The first card: left and Escape do nothing (no exit question either).
    Press(Key::Left);
    EXPECT_EQ(cards->Index(), 0);
    Press(Key::Escape);
    EXPECT_EQ(h.Screen(), "tutorial");
    EXPECT_TRUE(PopupBase::PopupStack().empty());

    for (int i = 1; i < 5; ++i) {
        Press(Key::Right);
        ASSERT_EQ(cards->Index(), i);
        EXPECT_EQ(cards->InfoText->Key, "Tutorial/Mobile/" + std::to_string(i));
        EXPECT_EQ(cards->Carousel->Index(), i);
        EXPECT_EQ(CloseShown(), i == 4) << "card " << i;
    }
    // The scaling may outlast the snap that Press waits for, so it gets half a second to finish
    // before exact sizes are compared.
    h.RunSeconds(0.5);
    EXPECT_FLOAT_EQ(CardScale(4), 1.0f);
    EXPECT_FLOAT_EQ(CardScale(3), cards->Scale);
    Press(Key::Right);
    EXPECT_EQ(cards->Index(), 4) << "nothing lies beyond the last card";
    Press(Key::Left);
    EXPECT_EQ(cards->Index(), 3);
    EXPECT_FALSE(CloseShown()) << "going back hides the close control again";
    Press(Key::Right);
    ASSERT_TRUE(CloseShown());

    auto* close = cards->Trigger->Find("CloseButton")->GetComponent<MenuSelector>();
    ASSERT_TRUE(h.RunUntil([&] { return close->IsSelectActive(); }, 2)) << "the close control takes the focus";
    // PressKey is used directly here, since closing leaves the cards and there is no snap to wait
    // for.
    h.PressKey(Key::Return);
    ASSERT_TRUE(h.RunUntil([&] { return h.Screen() == "menu"; }, 2));
    EXPECT_TRUE(screen->MainMenuSelector->ActiveSelf());
    ASSERT_TRUE(h.RunUntil([&] { return Focused() == "PlayButton"; }, 2)) << "the menu's default selection has the focus";
    EXPECT_EQ(DataSelf::GetInstance()->User()->TutorialStatus, 1);

    h.Restart();
    bool sawCards = false;
    ASSERT_TRUE(h.RunUntil([&] {
        // The flag is latched on each poll, so cards that showed only briefly before the menu
        // would still be noticed.
        sawCards = sawCards || h.Screen() == "tutorial";
        return h.Screen() == "menu" && PopupBase::PopupStack().empty();
    }));
    EXPECT_FALSE(sawCards) << "the stored record says the tutorial is done";
}

TEST_F(TutorialCardsTest, ASwipeTurnsOneCardAndEscapeClosesOnlyOnTheLastCard) {
    Boot();
    auto* view = cards->Snapper->scrollView->Owner().GetComponent<engine::RectTransform>();
    engine::Rect r = view->ScreenRect();
    auto& input = h.Engine().GetInput();
    float y = r.y + r.height / 2;
    // The finger goes down at 70% of the view's width and moves left by 5% in each of six frames,
    // ending at 40%. A frame runs after each move so the drag is seen as gradual and not as one
    // jump.
    input.PointerDown({r.x + r.width * 0.7f, y});
    h.RunFrames(1);
    for (int i = 1; i <= 6; ++i) {
        input.PointerMove({r.x + r.width * (0.7f - 0.05f * static_cast<float>(i)), y});
        h.RunFrames(1);
    }
    input.PointerUp({r.x + r.width * 0.4f, y});
    h.RunFrames(1);
    ASSERT_TRUE(Settled());
    EXPECT_EQ(cards->Index(), 1) << "a short swipe turns one card";

    // The swipe left card 1 showing, so three presses reach card 4, the last.
    for (int i = 0; i < 3; ++i) Press(Key::Right);
    ASSERT_EQ(cards->Index(), 4);
    Press(Key::Escape);
    EXPECT_EQ(h.Screen(), "menu") << "Escape presses the close control on the last card";
    EXPECT_TRUE(PopupBase::PopupStack().empty()) << "and asks nothing";
}

TEST_F(TutorialCardsTest, OnATelevisionTheTextsAreTheRemotesAndEachCardShowsItsRemoteVersion) {
    Boot(true);
    EXPECT_TRUE(cards->IsAndroidTv());
    EXPECT_EQ(cards->InfoText->Key, "Tutorial/TV/0");
    Press(Key::Right);
    EXPECT_EQ(cards->InfoText->Key, "Tutorial/TV/1");
    // Card 0 is inspected while card 1 is current, so the remote picture is not something only the
    // current card gets.
    auto* card = cards->Container->Children[0]->Owner().Find("Picture");
    EXPECT_TRUE(card->Find("Remote")->ActiveSelf());
    EXPECT_FALSE(card->Find("Touch")->ActiveSelf());
}

TEST_F(TutorialCardsTest, ASnapOfNoDurationSetsBothCardsAtOnceAndANewChangeStopsTheOneUnderWay) {
    Boot();
    // OnStartChange is called directly with a duration of 0. Progress worked out as elapsed time
    // over duration would be 0/0 here, which is what the NaN check below looks for.
    cards->OnStartChange(1, 0);
    // No frame has run since the call, so the sizes must be set within it and not by a routine on
    // a later frame.
    EXPECT_FLOAT_EQ(CardScale(0), cards->Scale);
    EXPECT_FLOAT_EQ(CardScale(1), 1.0f);
    EXPECT_FALSE(std::isnan(CardScale(0)) || std::isnan(CardScale(1)));
    h.RunFrames(5);
    EXPECT_FLOAT_EQ(CardScale(0), cards->Scale);

    // Card 2 starts growing over a second; at once a change back to card 1
    // takes both slots over: card 2 must not go on growing.
    cards->OnStartChange(2, 1.0f);
    h.RunFrames(3);
    cards->OnStartChange(1, 0);
    // 1.2 seconds outlasts the one-second growth, so a routine left running would have brought
    // card 2 to full size by now.
    h.RunSeconds(1.2);
    EXPECT_FLOAT_EQ(CardScale(1), 1.0f);
    EXPECT_LT(CardScale(2), 0.6f) << "the stopped routine went on scaling card 2";
}

TEST_F(TutorialCardsTest, ClosingWhenTheTutorialIsAlreadyDoneStoresNothing) {
    Boot();
    for (int i = 0; i < 4; ++i) Press(Key::Right);
    Press(Key::Escape);
    ASSERT_EQ(h.Screen(), "menu");
    // The first close stores the finished tutorial; these frames let that write land before the
    // file's time is taken as the baseline.
    h.RunFrames(5);
    const auto file = h.DataDir() / "settings.dat";
    ASSERT_TRUE(std::filesystem::exists(file));
    const auto before = std::filesystem::last_write_time(file);
    // Shown strict (as a scene control may), the close control shows at once.
    cards->Show(true);
    EXPECT_TRUE(CloseShown());
    EXPECT_TRUE(screen->MainMenuSelector->ActiveSelf()) << "strict leaves the menu alone";
    // TutorialStatus is already 1 from the first close, so this one has nothing new to record.
    cards->Close();
    h.RunFrames(5);
    EXPECT_EQ(h.Screen(), "menu");
    // An unchanged write time is the evidence that nothing was saved; comparing contents would
    // miss a rewrite of the same data.
    EXPECT_EQ(std::filesystem::last_write_time(file), before);
}
