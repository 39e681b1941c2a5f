// The developer panels: absent without --dev; with it, F2 on the menu opens
// them, and the sandbox refuses any field that is not a whole number in its
// range, changing nothing, and stores and sets up a good stage.
#include "GameHarness.h"

#include "data/DataSelf.h"
#include "data/UserData.h"
#include "devtools/DevPanels.h"
#include "devtools/DevTextInput.h"
#include "devtools/Sandbox.h"
#include "engine/core/Engine.h"
#include "gameplay/StageSettings.h"
#include "popups/PopupBase.h"
#include "screens/GameScreen.h"
#include "ui/DefaultSelector.h"
#include "ui/MenuSelector.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using namespace tambrell;
using engine::Key;
using tambrell::test::GameHarness;
using tambrell::test::HarnessOptions;

namespace {

HarnessOptions Dev(bool on) {
    HarnessOptions o;
    o.DevPanels = on;
    return o;
}

} // namespace

TEST(DevPanelsTest, OnlyADevRunHasThemAndF2OnTheMenuOpensThem) {
    {
        GameHarness h(Dev(false));
        h.Boot();
        ASSERT_TRUE(h.RunUntilMenu());
        EXPECT_EQ(h.Engine().FindComponent<DevPanels>(true), nullptr);
        EXPECT_EQ(h.Engine().FindComponent<SANDBOX>(true), nullptr);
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
        for (auto* s : d->Owner().GetComponentsInChildren<MenuSelector>(true))
            EXPECT_TRUE(seen.count(s)) << s->Owner().Path() << " cannot be reached";
    }
    EXPECT_EQ(defaults, 2) << "the panel and the sandbox";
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
    const auto before = rules->Stage;
    auto fill = [&](const std::string& balls) {
        for (auto* f : {&sandbox->maxturn, &sandbox->maxscore, &sandbox->SetMaxLaunchInput}) (*f)->SetText("3");
        for (auto* f : {&sandbox->bronzeball, &sandbox->silverball, &sandbox->goldenball, &sandbox->diamondball,
                        &sandbox->spinner, &sandbox->fire, &sandbox->ice})
            (*f)->SetText("0");
        sandbox->metalball->SetText(balls);
    };
    for (const char* bad : {"abc", "", "12abc", "-1", "0", "2147483648"}) {
        SCOPED_TRACE(bad);
        sandbox->SetStageInput->SetText(bad);
        EXPECT_FALSE(sandbox->SetStage());
        EXPECT_EQ(user->CurrentStage, stage);
        EXPECT_NE(sandbox->LastMessage().find("Stage"), std::string::npos) << "the message names the field";
        fill("2");
        sandbox->maxturn->SetText(bad);
        EXPECT_FALSE(sandbox->SetSandbox());
        EXPECT_EQ(rules->Stage.MaxTurn, before.MaxTurn);
    }
    fill("13");
    EXPECT_FALSE(sandbox->SetSandbox()) << "13 balls on a table of 12";
    EXPECT_EQ(rules->Stage.MaxTurn, before.MaxTurn);
    fill("7");
    EXPECT_TRUE(sandbox->SetSandbox());
    EXPECT_EQ(rules->Stage.MaxTurn, 3);
    EXPECT_EQ(rules->Stage.BallSettings[0].count, 7);

    sandbox->SetStageInput->SetText("7");
    EXPECT_TRUE(sandbox->SetStage());
    EXPECT_EQ(user->CurrentStage, 7);
    EXPECT_EQ(static_cast<int>(rules->StageNow()), 7) << "the table set up stage 7";
    h.Restart();
    ASSERT_TRUE(h.RunUntilMenu());
    EXPECT_EQ(DataSelf::GetInstance()->User()->CurrentStage, 7) << "stored for the next start";
}
