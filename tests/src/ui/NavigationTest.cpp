// Remote-control navigation: moves along the links, the confirm key, popups
// in the way, the grow animation, phones, the grid set-up and key triggers.
#include "UiFixture.h"
#include "core/Helper.h"
#include "core/ScreenBase.h"
#include "data/ControlsData.h"
#include "data/ControlsKeyMap.h"
#include "engine/ui/Button.h"
#include "ui/DefaultSelector.h"
#include "ui/EscapeAction.h"
#include "ui/JoystickHoldTrigger.h"
#include "ui/JoystickTrigger.h"
#include "ui/MenuSelector.h"
#include "ui/PopupGate.h"

#include <stdexcept>
#include <vector>

using namespace tambrell;
using engine::Key;
using Dir = Enum::SelectDirection;

namespace {

class NavigationTest : public test::UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        device->Television = true;
    }
    void TearDown() override { PopupGate::SetPopupStateSource({}); }

    /// A selector with its highlight (hidden) and a button counting presses.
    MenuSelector& MakeSelector(const char* name) {
        auto& o = Make(name);
        auto& s = o.AddComponent<MenuSelector>();
        auto& highlight = o.CreateChild("highlight");
        highlight.SetActive(false);
        s.SelectObject = &highlight;
        auto& button = o.AddComponent<engine::Button>();
        s.ClickAction = &button;
        button.OnClick.AddListener([this, &s] { pressed.push_back(&s); });
        return s;
    }
    /// centre with a neighbour in every direction.
    void MakeCross() {
        centre = &MakeSelector("centre");
        for (auto d : {Dir::Left, Dir::Right, Dir::Up, Dir::Down}) {
            auto& n = MakeSelector(Enum::Name(d).data());
            centre->SetLink(d, &n);
            around.push_back(&n);
        }
        centre->SetSelect(true, true);
    }
    std::vector<MenuSelector*> Highlighted() const {
        std::vector<MenuSelector*> out;
        for (auto* s : engine.FindComponents<MenuSelector>())
            if (s->IsSelectActive()) out.push_back(s);
        return out;
    }

    MenuSelector* centre = nullptr;
    std::vector<MenuSelector*> around; // left, right, up, down
    std::vector<MenuSelector*> pressed;
};

} // namespace

TEST_F(NavigationTest, FirstArrowInOrderDecidesAndTheSelectionMovesOneStep) {
    struct Case {
        std::vector<Key> Keys;
        int Expected; // index into `around`
    };
    for (const auto& c : std::vector<Case>{{{Key::Left}, 0},
                                           {{Key::Right}, 1},
                                           {{Key::Up}, 2},
                                           {{Key::Down}, 3},
                                           {{Key::Right, Key::Left}, 0},
                                           {{Key::Up, Key::Right}, 1},
                                           {{Key::Down, Key::Up}, 2},
                                           {{Key::Down, Key::Up, Key::Right, Key::Left}, 0}}) {
        for (auto* s : engine.FindComponents<MenuSelector>()) engine.Destroy(&s->Owner());
        Frames(1);
        around.clear();
        MakeCross();
        // The neighbours link onward too, so a second step would show.
        for (auto* n : around) n->SetLink(Dir::Left, around[1]);
        Press(c.Keys);
        auto now = Highlighted();
        ASSERT_EQ(now.size(), 1u);
        EXPECT_EQ(now[0], around[static_cast<std::size_t>(c.Expected)])
            << "keys " << c.Keys.size() << ": " << now[0]->Owner().Name() << " highlighted";
    }
}

TEST_F(NavigationTest, EmptyLinkKeepsTheSelectionAndConfirmPressesTheSelectedButton) {
    auto& only = MakeSelector("only");
    auto& other = MakeSelector("other");
    only.SetSelect(true, true);
    Press({Key::Right});
    Frames(1);
    EXPECT_EQ(Highlighted(), std::vector<MenuSelector*>{&only});

    Press({Key::PadConfirm});
    Press({Key::Return});
    EXPECT_EQ(pressed, (std::vector<MenuSelector*>{&only, &only})) << "only the highlighted one acts";

    only.GetClickButton()->SetInteractable(false);
    Press({Key::PadConfirm});
    EXPECT_EQ(pressed.size(), 2u);
    (void)other;
}

TEST_F(NavigationTest, MoveRunsSelectActionAndReportsBothSides) {
    auto& a = MakeSelector("a");
    auto& b = MakeSelector("b");
    a.SetLink(Dir::Down, &b);
    std::vector<std::pair<char, bool>> calls;
    a.OnSelect = [&](bool on) { calls.push_back({'a', on}); };
    b.OnSelect = [&](bool on) { calls.push_back({'b', on}); };
    int selectActions = 0;
    auto& action = Make("action").AddComponent<engine::Button>();
    action.OnClick.AddListener([&] { ++selectActions; });
    b.SelectAction = &action;
    a.SetSelect(true, false);
    Press({Key::Down});
    EXPECT_EQ(calls, (std::vector<std::pair<char, bool>>{{'b', true}, {'a', false}}));
    EXPECT_EQ(selectActions, 1);
}

TEST_F(NavigationTest, PopupsDecideWhichSelectorsTakeKeys) {
    struct Case {
        bool ForPopup, LastPopup;
        int Level, Open;
        bool Transitioning, Acts;
    };
    for (const auto& c : std::vector<Case>{
             {false, true, 0, 0, false, true},
             {false, true, 0, 1, false, false},
             {false, true, 0, 0, true, false},  // a popup opening or closing
             {true, true, 1, 2, false, true},   // marked as the last popup
             {true, false, 2, 2, false, true},  // its popup is on top
             {true, false, 1, 2, false, false}, // another popup covers it
         }) {
        PopupGate::SetPopupStateSource([c] { return PopupState{c.Open, c.Transitioning}; });
        auto& s = MakeSelector("s");
        s.IsForPopup = c.ForPopup;
        s.IsLastPopup = c.LastPopup;
        s.PopupStack = c.Level;
        s.SetSelect(true, true);
        pressed.clear();
        Press({Key::PadConfirm});
        EXPECT_EQ(pressed.size(), c.Acts ? 1u : 0u)
            << c.ForPopup << c.LastPopup << " level " << c.Level << " open " << c.Open << " " << c.Transitioning;
        EXPECT_EQ(s.IsInteractible(), c.Acts);
        engine.Destroy(&s.Owner());
        Frames(1);
    }
}

TEST_F(NavigationTest, SelectedControlGrowsOnceAndShrinksBackOnGameTime) {
    auto& s = MakeSelector("s");
    s.GetTransform().LocalScale = {2, 2, 2};
    s.SetSelect(true, true);
    Seconds(0.05);
    EXPECT_GT(s.GetTransform().LocalScale.x, 2.0f);
    EXPECT_LT(s.GetTransform().LocalScale.x, 2.4f);
    Seconds(0.1);
    EXPECT_FLOAT_EQ(s.GetTransform().LocalScale.x, 2.4f);
    s.SetSelect(true, true);
    Seconds(0.2);
    EXPECT_FLOAT_EQ(s.GetTransform().LocalScale.x, 2.4f) << "an enlarged control does not grow further";

    s.SetSelect(false, true);
    engine.GetTime().SetTimeScale(0);
    Seconds(0.5);
    EXPECT_FLOAT_EQ(s.GetTransform().LocalScale.x, 2.4f) << "paused: the animation waits";
    EXPECT_FALSE(s.IsSelectActive());
    engine.GetTime().SetTimeScale(1);
    Seconds(0.15);
    EXPECT_FLOAT_EQ(s.GetTransform().LocalScale.x, 2.0f);
}

TEST_F(NavigationTest, MovesAndConfirmsWorkWhileTheGameIsPaused) {
    engine.GetTime().SetTimeScale(0);
    auto& a = MakeSelector("a");
    auto& b = MakeSelector("b");
    a.SetLink(Dir::Right, &b);
    a.SetSelect(true, true);
    Press({Key::Right});
    Press({Key::PadConfirm});
    EXPECT_EQ(Highlighted(), std::vector<MenuSelector*>{&b});
    EXPECT_EQ(pressed, std::vector<MenuSelector*>{&b});
}

TEST_F(NavigationTest, DefaultSelectorWaitsForTheScreenThenSelectsOnTelevisionOnly) {
    auto& a = MakeSelector("a");
    auto& b = MakeSelector("b");
    b.SetSelect(true, true);
    auto& panel = Make("panel");
    panel.SetActive(false);
    auto& defaults = panel.AddComponent<DefaultSelector>();
    defaults.SetDefault(&a, {&b});
    panel.SetActive(true);
    Seconds(0.3);
    EXPECT_EQ(Highlighted(), std::vector<MenuSelector*>{&b}) << "no current screen yet";
    Make("screen").AddComponent<ScreenBase>();
    Seconds(0.15);
    EXPECT_EQ(Highlighted(), std::vector<MenuSelector*>{&a});

    // A phone: neither the default selector nor SetSelect changes anything.
    device->Television = false;
    defaults.SetDefault(&b, {&a});
    panel.SetActive(false);
    panel.SetActive(true);
    Seconds(0.3);
    b.SetSelect(true, true);
    a.SetSelect(false, true);
    EXPECT_EQ(Highlighted(), std::vector<MenuSelector*>{&a});
}

TEST_F(NavigationTest, SelectorBatchLinksAGrid) {
    std::vector<MenuSelector*> s;
    for (int i = 0; i < 5; ++i) s.push_back(&MakeSelector("cell"));
    Helper::SetSelectorBatch(s, 2);
    struct Case {
        int From;
        Dir Direction;
        int To; // -1: none
    };
    for (const auto& c : std::vector<Case>{{0, Dir::Right, 1}, {1, Dir::Left, 0}, {1, Dir::Right, -1},
                                           {2, Dir::Right, 3}, {3, Dir::Left, 2}, {4, Dir::Right, -1},
                                           {4, Dir::Left, -1}, {2, Dir::Left, -1}, {0, Dir::Down, 2},
                                           {2, Dir::Down, 4}, {4, Dir::Up, 2}, {2, Dir::Up, 0},
                                           {1, Dir::Down, 3}, {3, Dir::Up, 1}, {3, Dir::Down, -1},
                                           {0, Dir::Up, -1}}) {
        auto* to = s[static_cast<std::size_t>(c.From)]->GetLink(c.Direction);
        EXPECT_EQ(to, c.To < 0 ? nullptr : s[static_cast<std::size_t>(c.To)])
            << c.From << " " << Enum::Name(c.Direction);
    }
    EXPECT_THROW(Helper::SetSelectorBatch(s, 0), std::invalid_argument);
}

TEST_F(NavigationTest, TriggersTurnKeysIntoEventsAndEscapeWaitsForPopups) {
    auto& o = Make("triggers");
    auto& tap = o.AddComponent<JoystickTrigger>();
    auto& hold = o.AddComponent<JoystickHoldTrigger>();
    auto& escape = o.AddComponent<EscapeAction>();
    int tapDown = 0, holdDown = 0, holdCentre = 0, backs = 0;
    tap.DownEvent.AddListener([&] { ++tapDown; });
    hold.DownEvent.AddListener([&] { ++holdDown; });
    hold.CenterEvent.AddListener([&] { ++holdCentre; });
    escape.Events.AddListener([&] { ++backs; });

    engine.GetInput().KeyDown(Key::Down);
    engine.GetInput().KeyDown(Key::PadConfirm);
    Frames(3);
    EXPECT_EQ(tapDown, 1);
    EXPECT_EQ(holdDown, 3) << "every frame while held";
    EXPECT_EQ(holdCentre, 0) << "an arrow held wins over the confirm button";
    engine.GetInput().KeyUp(Key::Down);
    engine.GetInput().KeyUp(Key::PadConfirm);
    Frames(1);

    PopupGate::SetPopupStateSource([] { return PopupState{1, false}; });
    Press({Key::Escape});
    EXPECT_EQ(backs, 0);
    PopupGate::SetPopupStateSource({});
    Press({Key::Escape});
    EXPECT_EQ(backs, 1);
}

// The table's trigger reads the aim and the shot, which follow the player's
// bindings while the menus keep the arrows and confirm.
TEST_F(NavigationTest, TheTablesTriggerFollowsTheBoundAimAndShot) {
    auto& hold = Make("table").AddComponent<JoystickHoldTrigger>();
    hold.TableKeys = true;
    int left = 0, right = 0, shots = 0;
    hold.LeftEvent.AddListener([&] { ++left; });
    hold.RightEvent.AddListener([&] { ++right; });
    hold.CenterEvent.AddListener([&] { ++shots; });
    auto press = [&](Key k) {
        engine.GetInput().KeyDown(k);
        Frames(1);
        engine.GetInput().KeyUp(k);
        Frames(1);
    };
    ControlsData controls;
    engine.GetInput().SetKeyMap(KeyMapFor(controls));
    press(Key::Return);
    press(Key::PadLeft);
    press(Key::Right);
    EXPECT_EQ(shots, 1);
    EXPECT_EQ(left, 1);
    EXPECT_EQ(right, 1);

    ASSERT_FALSE(controls.Rebind(ControlsData::Action::Shot, false, Key::S));
    ASSERT_FALSE(controls.Rebind(ControlsData::Action::AimLeft, false, Key::A));
    engine.GetInput().SetKeyMap(KeyMapFor(controls));
    press(Key::Return); // confirm only now: the table takes no shot
    press(Key::Left);   // moves the menus, aims no more
    EXPECT_EQ(shots, 1);
    EXPECT_EQ(left, 1);
    press(Key::S);
    press(Key::A);
    press(Key::PadConfirm); // the pad's shot was left as it was
    EXPECT_EQ(shots, 3);
    EXPECT_EQ(left, 2);
}
