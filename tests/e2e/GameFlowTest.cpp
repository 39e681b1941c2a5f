// The game around the table, played with the keys a player has: the menu in
// front of the table in menu mode, play, pause, leaving a stage, quitting,
// the menu's panels, and the Escape key's rules.
#include "GameHarness.h"

#include "core/Manager.h"
#include "data/DataSelf.h"
#include "meta/PopupGameOver.h"

#include "engine/anim/Animator.h"
#include "engine/core/Engine.h"
#include "engine/ui/Button.h"
#include "gameplay/BallPower.h"
#include "gameplay/StageSettings.h"
#include "popups/PopupBase.h"
#include "popups/PopupNotification.h"
#include "popups/PopupManager.h"
#include "popups/PopupPauseGame.h"
#include "screens/GameScreen.h"
#include "ui/DefaultSelector.h"
#include "ui/MenuSelector.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

using namespace tambrell;
using engine::Key;
using tambrell::test::GameHarness;

namespace {

/// The name of the control whose focus shows under `root`, or "" (none) or
/// "several".
std::string Focused(engine::SceneObject* root) {
    // A null root counts as "no focus", so the result of a failed lookup, such as PopupContent()
    // for a popup that is not on the stack, can be passed straight in.
    if (!root) return "";
    std::string found;
    // The first selected control gives its name and a second turns the result into "several":
    // PlayButton and OptionsButton lit together give "several", not either name. Comparing with
    // one name therefore also proves that no second control is lit.
    for (auto* s : root->GetComponentsInChildren<MenuSelector>())
        if (s->IsSelectActive()) found = found.empty() ? s->Owner().Name() : "several";
    return found;
}

// The names keep the order of the stack, with the popup opened last at the back. The tests rely on
// that order when they compare the whole list or read back().
std::vector<std::string> OpenPopups() {
    std::vector<std::string> names;
    for (auto* p : PopupBase::PopupStack()) names.push_back(p->Owner().Name());
    return names;
}

// The flag belongs to PopupBase and not to one popup, so a wait that means a certain popup has to
// join this with a check of the stack or of the focus.
bool Settled() { return !PopupBase::AlredyTriggerClose(); }

// Searches the open popups alone. One that is not on the stack gives null, which Focused() reads
// as "", so a wait for a popup's focus goes on polling until the popup arrives.
engine::SceneObject* PopupContent(const char* name) {
    for (auto* p : PopupBase::PopupStack())
        if (p->Owner().Name() == name) return p->Content.Get();
    return nullptr;
}

// Starts each test from a freshly booted game on the menu, with PlayButton focused. The screen and
// menu pointers are borrowed from the scene that h runs.
class GameFlowTest : public ::testing::Test {
protected:
    // A failed ASSERT in SetUp keeps gtest from running the test body, which is why the bodies use
    // screen and menu without null checks.
    void SetUp() override {
        h.Boot();
        ASSERT_TRUE(h.RunUntilMenu());
        screen = GameScreen::Current();
        ASSERT_NE(screen, nullptr);
        // A menu that is not found needs no check of its own: its focus reads as "", so the wait
        // below runs out and fails the setup.
        menu = h.Find(GameHarness::MENU_PATH);
        // The menu's first focus arrives once the screen is up.
        ASSERT_TRUE(h.RunUntil([&] { return Focused(menu) == "PlayButton"; }, 2));
    }

    // Returns a copy, so a position noted earlier stays as it was and can be compared after the
    // ball has moved.
    engine::Vec3 Ball() const { return screen->BallPower->MainBallObject->GetTransform().Position(); }
    float Turn() const { return screen->StageSettings->TurnNow(); }
    // Asks for both the reported screen name and a visible HUD, so a wait on it ends when the
    // table can be seen, not at the first change of state.
    bool Playing() {
        auto* hud = h.Find("GameScreen/MainGameUI");
        return h.Screen() == "playing" && hud && hud->ActiveInHierarchy();
    }
    bool PopupSettledWithFocus(const char* popup, const std::string& focus) {
        return Settled() && Focused(PopupContent(popup)) == focus;
    }

    GameHarness h;
    GameScreen* screen = nullptr;
    engine::SceneObject* menu = nullptr;
};

} // namespace

// The arrow and confirm keys are used twice, first over the menu and then in play. The ball
// position and turn noted at the start are the reference for the menu half, and the position
// serves the play half too.
TEST_F(GameFlowTest, MenuKeysMoveTheFocusAndNeverTheBallBehindTheMenuAfterPlayTheyAimAndShoot) {
    EXPECT_TRUE(screen->checkmenu) << "the table stands in menu mode from the first start";
    const engine::Vec3 ball = Ball();
    const float turn = Turn();
    for (int i = 0; i < 5; ++i) h.PressKey(Key::Right);
    EXPECT_EQ(Focused(menu), "OptionsButton");
    h.PressKey(Key::Return);
    // A few more frames run so that a move or a shot wrongly started by these keys has time to
    // show before the ball is compared, exactly and without a tolerance.
    h.RunFrames(5);
    EXPECT_EQ(h.Screen(), "options");
    EXPECT_EQ(Ball(), ball) << "the menu's keys moved the main ball";
    EXPECT_EQ(Turn(), turn);
    EXPECT_FALSE(screen->StageSettings->IsTurnRunning()) << "no shot was launched";

    // Back from the panel, the focus is where it was left.
    ASSERT_TRUE(h.RunUntil([&] { return Focused(h.Find("GameScreen/OptionUI")) == "VolumeBar"; }, 2));
    h.PressKey(Key::Escape);
    ASSERT_TRUE(h.RunUntil([&] { return h.Screen() == "menu" && Focused(menu) == "OptionsButton"; }, 2));
    h.PressKey(Key::Up);
    EXPECT_EQ(Focused(menu), "PlayButton");
    h.PressKey(Key::Return);
    ASSERT_TRUE(h.RunUntil([&] { return Playing(); }, 5));
    EXPECT_FALSE(screen->checkmenu);

    // The same keys now place, aim and launch.
    for (int i = 0; i < 5; ++i) h.PressKey(Key::Right);
    EXPECT_NE(Ball().x, ball.x) << "the arrows move the ball along its line in play";
    auto& buttons = screen->BallPower->ButtonMainGame;
    // Confirm leads through the shot in three presses: the first brings up the direction button,
    // the second the launch trigger, and the third sends the ball off.
    h.PressKey(Key::Return);
    EXPECT_TRUE(buttons.SetDirectionButton->ActiveInHierarchy());
    h.PressKey(Key::Return);
    EXPECT_TRUE(buttons.TriggerLaunch->ActiveInHierarchy());
    h.RunFrames(20);
    h.PressKey(Key::Return);
    // The arrows have already changed x, so the position differs before the launch. It is the gain
    // of more than 1 in z that shows the shot.
    ASSERT_TRUE(h.RunUntil([&] { return Ball() != ball && Ball().z > ball.z + 1; }, 3)) << "the shot left";
}

// One keyboard session from play to pause, to the leave question, to the menu and to the quit
// question. Every step starts from the focus the step before it left, so the order of the presses
// matters.
TEST_F(GameFlowTest, KeyboardPausesLeavesAStageAtNormalSpeedAndQuitsFromTheMenu) {
    h.PressKey(Key::Return);
    ASSERT_TRUE(h.RunUntil([&] { return Playing(); }, 5));
    // Fast forward, then pause: leaving must bring normal speed back.
    screen->StageSettings->SetFastGame(true);
    // Waits until the speed is really above 2. Otherwise the later check for a scale of 1 could
    // pass although fast forward had never taken hold.
    ASSERT_TRUE(h.RunUntil([&] { return h.Engine().GetTime().TimeScale() > 2; }, 5));
    h.PressKey(Key::Escape);
    ASSERT_TRUE(h.RunUntil([&] { return PopupSettledWithFocus("PopupPauseGame", "ResumeButton"); }, 3));
    EXPECT_EQ(h.Screen(), "paused");
    EXPECT_EQ(h.Engine().GetTime().TimeScale(), 0);
    EXPECT_EQ(h.Run().Report()["popups"], nlohmann::json::array({"PopupPauseGame"}));

    h.PressKey(Key::Down);
    h.PressKey(Key::Return);
    // The question opens over the pause menu, its focus on "no".
    ASSERT_TRUE(h.RunUntil([&] { return PopupSettledWithFocus("PopupSelection", "RejectButton"); }, 3));
    EXPECT_EQ(OpenPopups(), (std::vector<std::string>{"PopupPauseGame", "PopupSelection"}));
    // The pause menu beneath takes no key meanwhile.
    EXPECT_EQ(Focused(PopupContent("PopupPauseGame")), "LeaveButton");
    h.PressKey(Key::Left);
    EXPECT_EQ(Focused(PopupContent("PopupSelection")), "ConfirmButton");
    EXPECT_EQ(Focused(PopupContent("PopupPauseGame")), "LeaveButton");
    h.PressKey(Key::Return);
    ASSERT_TRUE(h.RunUntil([&] { return h.Screen() == "menu" && OpenPopups().empty() && Settled(); }, 5));
    // The scale went from above 2 to 0 at the pause. A value of 1 shows that leaving sets normal
    // speed and does not bring back the speed from before the pause.
    EXPECT_EQ(h.Engine().GetTime().TimeScale(), 1);
    EXPECT_TRUE(screen->checkmenu);
    // The screen is reported as "menu" before the menu object itself is active, hence a second
    // wait.
    ASSERT_TRUE(h.RunUntil([&] { return menu->ActiveInHierarchy(); }, 3)) << "the camera swings back to the menu";
    EXPECT_FALSE(h.Find("GameScreen/MainGameUI")->ActiveInHierarchy());

    // Escape on the menu asks before quitting; "no" stays, "yes" quits with 0.
    h.PressKey(Key::Escape);
    ASSERT_TRUE(h.RunUntil([&] { return PopupSettledWithFocus("PopupSelection", "RejectButton"); }, 3));
    h.PressKey(Key::Return);
    ASSERT_TRUE(h.RunUntil([&] { return OpenPopups().empty() && Settled(); }, 3));
    // The harness's device records exit codes instead of ending the process, so an empty list
    // means that no quit was requested.
    EXPECT_TRUE(h.Device().ExitCodes.empty());
    // The second round uses the pad's back and confirm keys, which have to open and answer the
    // question just as Escape and Return do.
    h.PressKey(Key::PadBack);
    ASSERT_TRUE(h.RunUntil([&] { return PopupSettledWithFocus("PopupSelection", "RejectButton"); }, 3));
    h.PressKey(Key::Left);
    h.PressKey(Key::PadConfirm);
    // A list with the single entry 0 proves both the code and that the game quit once, not twice.
    EXPECT_EQ(h.Device().ExitCodes, std::vector<int>{0});
}

TEST_F(GameFlowTest, EscapeDoesNothingHereWhileAPopupTheTutorialOrTheMenuModeTableHasIt) {
    struct Case {
        const char* name;
        // Cases without this flag run wherever the game stands. Once play has begun the loop does
        // not go back to the menu, so the in-play case has to stay last.
        bool inPlay;
        std::function<void()> arrange;
        std::function<void()> undo;
    };
    auto* popups = Manager::GetInstance()->Popup;
    const Case cases[] = {
        {"a popup open", false,
         [&] {
             // (Not an info popup: the harness answers those.)
             popups->Notification()->Show();
             // This wait is what separates the first case from the second: here the notice has
             // settled before Escape comes, there it is still opening.
             h.RunUntil(Settled, 2);
         },
         [&] {}},
        {"a popup just opening", false, [&] { popups->Notification()->Show(); }, [&] {}},
        {"the tutorial shown", false, [&] { screen->TutorialUI->SetActive(true); },
         [&] { screen->TutorialUI->SetActive(false); }},
        {"the table in menu mode under the HUD", true, [&] { screen->checkmenu = true; },
         [&] { screen->checkmenu = false; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.inPlay && !Playing()) {
            h.PressKey(Key::Return);
            ASSERT_TRUE(h.RunUntil([&] { return Playing(); }, 5));
        }
        c.arrange();
        auto& input = h.Engine().GetInput();
        // The key is driven by hand, down for one frame and up for the next, so the press falls in
        // the frame right after arrange(). The "just opening" case depends on that timing.
        input.KeyDown(Key::Escape);
        h.RunFrames(1);
        input.KeyUp(Key::Escape);
        h.RunFrames(1);
        auto open = OpenPopups();
        // The two popups are counted by name because the stack need not be empty: the notice a
        // case has opened may still be on it.
        EXPECT_EQ(std::count(open.begin(), open.end(), "PopupSelection"), 0) << "no exit question";
        EXPECT_EQ(std::count(open.begin(), open.end(), "PopupPauseGame"), 0) << "no pause";
        c.undo();
        // Clears whatever the case left open, so the next one does not find Escape already taken
        // by an old popup.
        PopupBase::HideAllActivePopup();
        ASSERT_TRUE(h.RunUntil([] { return PopupBase::PopupStack().empty() && Settled(); }, 3));
    }
}

// Guards against listeners piling up when the pause popup is shown again. If each opening added
// one without removing the last, a count of 1 would be 2 in the second round, and one press would
// act twice.
TEST_F(GameFlowTest, PausingAgainGivesOneResumeAndOneLeaveAction) {
    h.PressKey(Key::Return);
    ASSERT_TRUE(h.RunUntil([&] { return Playing(); }, 5));
    auto* pause = Manager::GetInstance()->Popup->Pause();
    std::size_t resume = 0, leave = 0;
    for (int round = 0; round < 3; ++round) {
        h.PressKey(Key::Escape);
        ASSERT_TRUE(h.RunUntil([&] { return PopupSettledWithFocus("PopupPauseGame", "ResumeButton"); }, 3));
        // The first opening sets the expected counts, so the test fixes no number of its own and
        // asks just that later rounds do not change it.
        if (round == 0) {
            resume = pause->ConfirmButton->OnClick.ListenerCount();
            leave = pause->RejectButton->OnClick.ListenerCount();
        }
        EXPECT_EQ(pause->ConfirmButton->OnClick.ListenerCount(), resume) << "round " << round;
        EXPECT_EQ(pause->RejectButton->OnClick.ListenerCount(), leave) << "round " << round;
        h.PressKey(Key::Return);
        ASSERT_TRUE(h.RunUntil([&] { return OpenPopups().empty() && Settled(); }, 3));
        EXPECT_EQ(h.Engine().GetTime().TimeScale(), 1) << "resumed";
        EXPECT_EQ(h.Screen(), "playing");
    }
}

// Walks the focus links of each panel as a graph, starting from its default control, and compares
// what was reached with the controls the panel shows.
TEST_F(GameFlowTest, EveryFocusableControlOfEveryPanelAndPopupIsReachableFromItsFirstFocus) {
    std::vector<engine::SceneObject*> roots{h.Find("GameScreen")};
    if (auto* canvas = Manager::GetInstance()->Popup->Canvas()) roots.push_back(canvas);
    // Counted so that a search finding nothing cannot pass. The expected minimum is 1 menu + 3
    // panels + 8 shared popups + 1 game-over popup + 1 card = 14, and further panels may be added
    // freely.
    int panels = 0;
    for (auto* root : roots)
        for (auto* defaults : root->GetComponentsInChildren<DefaultSelector>(true)) {
            ++panels;
            // The panel's own controls: not those of a popup inside it (their own
            // first focus), nor those its panel hides for now (a pooled tile,
            // a sub-category of another category), which it links as they show.
            std::vector<MenuSelector*> all;
            for (auto* s : defaults->Owner().GetComponentsInChildren<MenuSelector>(true)) {
                bool own = true;
                // Climbs from the control to just below the panel. The panel's own active state is
                // not looked at, so closed panels are checked too, and a DefaultSelector on the
                // control itself does not rule it out.
                for (auto* o = &s->Owner(); o && o != &defaults->Owner(); o = o->Parent())
                    if (!o->ActiveSelf() || (o != &s->Owner() && o->GetComponent<DefaultSelector>())) own = false;
                if (own) all.push_back(s);
            }
            // Has to be an ASSERT, because the search below follows the default control's links
            // without another null check.
            ASSERT_NE(defaults->Default.Get(), nullptr) << defaults->Owner().Path();
            std::set<MenuSelector*> seen{defaults->Default.Get()};
            std::vector<MenuSelector*> todo{defaults->Default.Get()};
            while (!todo.empty()) {
                auto* s = todo.back();
                todo.pop_back();
                // A control enters the list only when insert() reports it as new, so links that
                // lead back end the search: with A and B linked to each other, B is added from A
                // and A is not added again. Unset links are skipped.
                for (auto& link : s->Link)
                    if (auto* next = link.Selector.Get(); next && seen.insert(next).second) todo.push_back(next);
            }
            for (auto* s : all) EXPECT_TRUE(seen.count(s)) << s->Owner().Path() << " cannot be reached";
            for (auto* s : all) EXPECT_TRUE(s->GetClickButton()) << s->Owner().Path() << " presses nothing";
        }
    // The menu, its three panels, the eight shared popups, the game-over
    // popup and the advertisement card.
    EXPECT_GE(panels, 14);
}

// The cases build on one another in one session: Next and Retry leave the game in play for the
// following case, and Menu ends play, so it comes last.
TEST_F(GameFlowTest, TheEndOfAStageOpensTheGameOverPopupWhoseNextRetryAndMenuLeadOn) {
    h.PressKey(Key::Return);
    ASSERT_TRUE(h.RunUntil([&] { return Playing(); }, 5));
    auto* over = Manager::GetInstance()->Popup->GameOver();
    ASSERT_NE(over, nullptr);
    auto* user = DataSelf::GetInstance()->User();
    const int stage = user->CurrentStage;
    struct Case {
        const char* name;
        bool won;
        // A function and not a pointer, so that the button is looked up when the popup is open and
        // not while the table of cases is built.
        std::function<engine::SceneObject*()> button;
        // Counted from the stage at the start. A win on stage 1 leads to 2, and the two losses
        // after it stay on 2, so stage + 1 is right for all three.
        int stageAfter;
        const char* screenAfter;
    } cases[] = {
        {"a win, then Next", true, [&] { return over->NextButton.Get(); }, stage + 1, "playing"},
        {"a loss, then Retry", false, [&] { return over->RetryButton.Get(); }, stage + 1, "playing"},
        {"a loss, then Menu", false, [&] { return &over->CloseButton->Owner(); }, stage + 1, "menu"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // As the stage rules end a stage.
        screen->GameOver(c.won, 5000, 40);
        // The screen name changes before the popup can be used, so the click also waits for the
        // popup itself and for the popup system to settle.
        ASSERT_TRUE(h.RunUntil([&] { return h.Screen() == "gameover" && over->IsSettled() && Settled(); }, 10));
        EXPECT_EQ(OpenPopups().back(), "PopupGameOver");
        auto* button = c.button();
        ASSERT_TRUE(button && button->ActiveInHierarchy());
        ASSERT_TRUE(h.Click(button->Path()));
        ASSERT_TRUE(h.RunUntil([&] { return h.Screen() == c.screenAfter && OpenPopups().empty() && Settled(); }, 5));
        EXPECT_EQ(user->CurrentStage, c.stageAfter);
        EXPECT_EQ(static_cast<int>(screen->StageSettings->StageNow()), c.stageAfter) << "the stage set up is the player's";
        EXPECT_EQ(screen->checkmenu, std::string(c.screenAfter) == "menu");
    }
}
