// The step tutorial engine: its step arithmetic over section tables (never
// reading past either end of the table), and the real engine started from
// the developer panel and played through its box, triggers and end.
#include "GameHarness.h"

#include "core/Manager.h"
#include "data/TestUserData.h"
#include "engine/core/Engine.h"
#include "engine/ui/Label.h"
#include "engine/ui/RectTransform.h"
#include "popups/PopupBase.h"
#include "tutorial/TutorialHooks.h"
#include "tutorial/TutorialManager.h"
#include "ui/TranslatedText.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace tambrell;
using tambrell::test::GameHarness;

TEST(TutorialStepsTest, StepsRunThroughTheSectionsSkipEmptyOnesAndEndAfterTheLastPace) {
    struct Case {
        const char* name;
        std::vector<int> sections;
        int from;
        std::optional<int> next;
    };
    const Case cases[] = {
        {"next pace", {3, 2}, 1001, 1002},
        {"last pace of a section", {3, 2}, 1003, 2001},
        {"last pace of the last section ends", {3, 2}, 2002, std::nullopt},
        {"an empty first section is skipped", {0, 2}, 1000, 2001},
        {"an empty middle section is skipped", {1, 0, 2}, 1001, 3001},
        {"the shipped table ends after 3003", {4, 3, 3}, 3003, std::nullopt},
        {"no sections end at once", {}, 1000, std::nullopt},
        {"before the start: the first step", {4, 3, 3}, 0, 1001},
        {"before the start of an empty first section", {0, 1}, 0, 2001},
        {"beyond the table: nothing", {4, 3, 3}, 7001, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TutorialManager::StepAfter(c.sections, c.from), c.next);
    }
    // Walked from the start, {3, 2} gives exactly its five steps.
    std::vector<int> walked;
    for (auto step = TutorialManager::StepAfter({3, 2}, 1000); step; step = TutorialManager::StepAfter({3, 2}, *step))
        walked.push_back(*step);
    EXPECT_EQ(walked, (std::vector<int>{1001, 1002, 1003, 2001, 2002}));
}

TEST(TestUserDataTest, DefaultsAndTheCountDictionary) {
    TestUserData record;
    EXPECT_EQ(record.UserId, "Test pertama nih");
    EXPECT_EQ(record.VeskoCoin, 23231);
    EXPECT_EQ(record.TutorialStatus, 0);
    EXPECT_EQ(TestUserData::GetDefaultCountDictionary(),
              (std::map<std::int32_t, std::int32_t>{{0, 1}, {1, 4}, {2, 9}, {3, 16}, {4, 25}}));
}

TEST(TutorialEngineTest, NothingBeforeInitializeThenTheBoxTriggersAndHighlightsPlayEveryStepToTheEnd) {
    GameHarness h;
    h.Boot();
    ASSERT_TRUE(h.RunUntilMenu());
    auto* tutorial = Manager::GetInstance()->Tutorial;
    ASSERT_NE(tutorial, nullptr);
    // Uninitialised: every request is ignored.
    EXPECT_FALSE(tutorial->IsInitialize());
    EXPECT_FALSE(tutorial->CheckNextStep());
    EXPECT_FALSE(tutorial->CheckTriggerStep(static_cast<Enum::TutorialTrigger>(0)));
    EXPECT_EQ(tutorial->CurrentStep(), 0);

    tutorial->SetStepTable({3, 2}, {1003});
    std::vector<int> seen;
    tutorial->OnChangeStep.AddListener([&] { if (!tutorial->IsEnded()) seen.push_back(tutorial->CurrentStep()); });
    tutorial->StepActions["Step_1001"] = [&] { tutorial->Box()->Show(TutorialBox::Position::Top); };
    auto started = tutorial->Initialize();
    ASSERT_TRUE(h.RunUntil([&] { return tutorial->IsInitialize(); }, 2));
    EXPECT_EQ(tutorial->CurrentStep(), 1001);
    ASSERT_NE(tutorial->Box(), nullptr);
    EXPECT_EQ(tutorial->Box()->Text->Key, "Tutorial/1001") << "the box shows the step's text";
    EXPECT_EQ(PopupBase::PopupStack().size(), 1u);

    // A trigger listing two consecutive steps advances twice in one call.
    auto& hooks = h.Find("GameScreen")->CreateChild("TutorialHooks");
    auto& trigger = hooks.AddComponent<TutorialCheckTrigger>();
    trigger.Triggers = {static_cast<Enum::TutorialTrigger>(1001), static_cast<Enum::TutorialTrigger>(1002)};
    trigger.CheckTutorialTrigger();
    EXPECT_EQ(tutorial->CurrentStep(), 1003);
    EXPECT_TRUE(PopupBase::PopupStack().empty()) << "a step change hides the last step's box";

    // 1003 is excluded: the box and the overlay do not leave it, its trigger does.
    tutorial->Box()->OnClickBox();
    tutorial->Overlay()->OnClickOverlay();
    EXPECT_EQ(tutorial->CurrentStep(), 1003);
    EXPECT_FALSE(tutorial->CheckTriggerStep(static_cast<Enum::TutorialTrigger>(2001)));
    EXPECT_TRUE(tutorial->CheckTriggerStep(static_cast<Enum::TutorialTrigger>(1003)));
    EXPECT_EQ(tutorial->CurrentStep(), 2001);

    // A highlighted control is lifted above the overlay during its step and
    // goes home after it; the mask cuts the overlay's window there.
    auto* play = h.Find("GameScreen/MenuUI/MainMenuSelector/PlayButton");
    auto* home = play->Parent();
    auto& highlight = play->AddComponent<TutorialHighlight>();
    highlight.Parent = engine::Ref<engine::SceneObject>(home);
    highlight.Rect = engine::Ref<engine::RectTransform>(play->GetComponent<engine::RectTransform>());
    highlight.Steps = {2002};
    h.RunFrames(2);
    tutorial->Overlay()->Show(false);
    EXPECT_TRUE(tutorial->CheckNextStep());
    h.RunFrames(2);
    EXPECT_TRUE(highlight.IsLifted());
    EXPECT_EQ(play->Parent(), tutorial->Parent.Get());
    tutorial->Overlay()->Show(false);
    tutorial->Mask()->Show(highlight);
    EXPECT_TRUE(tutorial->Overlay()->HasWindow());

    // Past the last pace of the last section: the end, everything hidden.
    highlight.CheckNextStep();
    EXPECT_TRUE(tutorial->IsEnded());
    EXPECT_FALSE(highlight.IsLifted());
    EXPECT_EQ(play->Parent(), home);
    EXPECT_FALSE(tutorial->Overlay()->Owner().ActiveSelf());
    EXPECT_FALSE(tutorial->Overlay()->HasWindow());
    EXPECT_FALSE(tutorial->CheckNextStep()) << "nothing follows the end";
    EXPECT_EQ(seen, (std::vector<int>{1001, 1002, 1003, 2001, 2002}));

    tutorial->FromStart();
    EXPECT_FALSE(tutorial->IsEnded());
    EXPECT_EQ(tutorial->CurrentStep(), 1001);
}
