/*
 * Turns F2 and the back key into moves between the main menu, the developer panel and the tools
 * that share its owner, and drives the step tutorial from a test panel. OnUpdate reads the keys
 * and hands them to Back or SetActive, and SetActive switches the menu opposite to the panel.
 * UnitTestTutorial registers an action for each step, starts the tutorial and then polls it for
 * the status line.
 */
#include "devtools/DevPanels.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/ui/Label.h"
#include "engine/ui/RectTransform.h"
#include "screens/GameScreen.h"
#include "tutorial/TutorialHooks.h"
#include "tutorial/TutorialManager.h"
#include "ui/NavigationKeys.h"
#include "ui/PopupGate.h"

#include <fmt/format.h>

namespace tambrell {

bool DevPanels::IsShown() const { return Root && Root->ActiveSelf(); }

void DevPanels::SetActive(bool shown) {
    auto* screen = GameScreen::Current();
    if (Root) Root->SetActive(shown);
    // Closing takes the sub-panels (the sandbox) away too.
    if (!shown)
        for (std::size_t i = 0; i < Owner().ChildCount(); ++i) Owner().Child(i)->SetActive(false);
    // The menu steps aside, so its keys (and its Escape) wait; it comes
    // back only if the game is still on it (the sandbox may have started a
    // stage).
    if (screen && screen->MenuUI && (shown || screen->checkmenu)) screen->MenuUI->SetActive(!shown);
}

// With a tool open, the first press swaps it for the panel and returns; the next finds no open
// tool and closes the panel. With nothing open it does nothing, so OnUpdate may call it on any
// back press.
void DevPanels::Back() {
    for (std::size_t i = 0; i < Owner().ChildCount(); ++i) {
        auto* tool = Owner().Child(i);
        if (tool == Root.Get() || !tool->ActiveSelf()) continue;
        tool->SetActive(false);
        if (Root) Root->SetActive(true);
        return;
    }
    if (IsShown()) SetActive(false);
}

void DevPanels::OnUpdate() {
    if (PopupBlocksInput()) return;
    auto& input = GetEngine().GetInput();
    if (NavigationKeys::BackDown(input)) {
        Back();
        return;
    }
    if (!input.GetKeyDown(engine::Key::F2)) return;
    auto* screen = GameScreen::Current();
    // Opening needs the menu itself to be up, so F2 does nothing while the menu is hidden, as it
    // is behind an open tool.
    if (IsShown()) SetActive(false);
    else if (screen && screen->ScreenState() == "menu" && screen->MenuUI && screen->MenuUI->ActiveSelf()) SetActive(true);
}

void UnitTestTutorial::StartTutorial() {
    auto* tutorial = Tutorial();
    if (!tutorial) return;
    engine::Ref<UnitTestTutorial> self(this);
    // Looks the tutorial up again on each run instead of capturing the pointer, since a step runs
    // later, when the tutorial may be gone.
    auto show = [] {
        auto* t = Tutorial();
        if (!t) return;
        if (auto* overlay = t->Overlay()) overlay->Show(false);
        if (auto* box = t->Box()) box->Show(TutorialBox::Position::Bottom);
    };
    // Sections and paces both count from 1: sections of 3 and 2 steps give the keys MULTIPLIER + 1
    // to + 3 and 2 * MULTIPLIER + 1 to + 2.
    for (int section = 1; section <= static_cast<int>(tutorial->Sections().size()); ++section)
        for (int pace = 1; pace <= tutorial->Sections()[static_cast<std::size_t>(section - 1)]; ++pace)
            tutorial->StepActions["Step_" + std::to_string(section * TutorialManager::MULTIPLIER + pace)] = show;
    // The second step points the arrow at the panel's Next button.
    tutorial->StepActions["Step_1002"] = [show, self] {
        show();
        auto* t = Tutorial();
        auto* target = self && self->ArrowTarget ? self->ArrowTarget->GetComponent<engine::RectTransform>() : nullptr;
        if (t && t->Arrow() && target) {
            t->Arrow()->Show(*target, TutorialArrow::Direction::Top);
            // Over the dimming overlay, which went on top as the step began.
            t->Arrow()->Owner().SetAsLastSibling();
        }
    };
    // The task goes into a member so that it outlives this call; another start replaces it.
    _start.emplace(tutorial->Initialize());
    engine::Log::Info("[UT_TUTORIAL] start");
}

void UnitTestTutorial::NextStep() {
    if (auto* tutorial = Tutorial()) tutorial->CheckNextStep();
}

void UnitTestTutorial::Hide() {
    if (auto* tutorial = Tutorial()) tutorial->Hide();
}

void UnitTestTutorial::OnUpdate() {
    auto* tutorial = Tutorial();
    if (!tutorial || !Status) return;
    std::string text = !tutorial->IsInitialize() ? std::string("not started")
                       : tutorial->IsEnded()     ? fmt::format("ended after step {}", tutorial->CurrentStep())
                                                 : fmt::format("step {}", tutorial->CurrentStep());
    if (Status->text != text) Status->text = text;
}

} // namespace tambrell
