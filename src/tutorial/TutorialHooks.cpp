#include "tutorial/TutorialHooks.h"

#include "core/Manager.h"
#include "engine/ui/RectTransform.h"
#include "tutorial/TutorialManager.h"

#include <algorithm>

namespace tambrell {

TutorialManager* Tutorial() {
    auto* manager = Manager::GetInstance();
    return manager ? manager->Tutorial : nullptr;
}

// --- trigger -------------------------------------------------------------------------------

void TutorialCheckTrigger::CheckTutorialTrigger() {
    auto* tutorial = Tutorial();
    if (!tutorial) return;
    for (auto trigger : Triggers)
        if (tutorial->IsInitialize() && static_cast<int>(trigger) == tutorial->CurrentStep()) tutorial->NextStep();
}

// --- highlight -----------------------------------------------------------------------------

bool TutorialHighlight::HasStep(int step) const { return std::find(Steps.begin(), Steps.end(), step) != Steps.end(); }

void TutorialHighlight::Remember() {
    if (_remembered) return;
    _siblingIndex = Owner().SiblingIndex();
    if (auto* r = Rect.Get()) _anchoredPosition = r->AnchoredPosition;
    _remembered = true;
}

void TutorialHighlight::OnStart() {
    Remember();
    _lifted = false;
}

void TutorialHighlight::OnEnable() {
    auto* tutorial = Tutorial();
    if (!tutorial) return;
    _subscribed = engine::Ref<TutorialManager>(tutorial);
    _listener = tutorial->OnChangeStep.AddListener([this] { CheckHighlight(); });
}

void TutorialHighlight::OnDisable() {
    if (auto* tutorial = _subscribed.Get()) tutorial->OnChangeStep.RemoveListener(_listener);
    _subscribed = {};
    _lift = {};
}

void TutorialHighlight::CheckHighlight() {
    auto* tutorial = Tutorial();
    if (tutorial && !tutorial->IsEnded() && HasStep(tutorial->CurrentStep())) {
        StopRoutine(_lift);
        _lift = StartRoutine(LiftNextFrame());
    } else if (_lifted) {
        SetOriginParent();
    }
}

engine::Routine TutorialHighlight::LiftNextFrame() {
    co_await engine::NextFrame{};
    _lift = {};
    auto* tutorial = Tutorial();
    auto* canvas = tutorial ? tutorial->Parent.Get() : nullptr;
    if (!canvas) co_return;
    Remember();
    Owner().SetParent(canvas, true);
    int count = static_cast<int>(canvas->ChildCount());
    // Above the overlay; a priority control above the box as well.
    Owner().SetSiblingIndex(std::max(0, IsPriority ? count - 1 : count - 3));
    _lifted = true;
}

void TutorialHighlight::SetOriginParent() {
    StopRoutine(_lift);
    _lift = {};
    if (auto* home = Parent.Get()) {
        Owner().SetParent(home, true);
        Owner().SetSiblingIndex(_siblingIndex);
    }
    if (auto* r = Rect.Get()) r->AnchoredPosition = _anchoredPosition;
    _lifted = false;
}

void TutorialHighlight::NextStep() {
    auto* tutorial = Tutorial();
    if (tutorial && tutorial->IsInitialize() && HasStep(tutorial->CurrentStep())) tutorial->NextStep();
}

void TutorialHighlight::CheckNextStep() {
    auto* tutorial = Tutorial();
    if (!tutorial || !tutorial->IsInitialize() || !HasStep(tutorial->CurrentStep())) return;
    tutorial->Hide();
    SetOriginParent();
    tutorial->CheckNextStep(tutorial->CurrentStep());
}

// --- arrow target ----------------------------------------------------------------------------

void TutorialArrowSelect::OnEnable() {
    auto* tutorial = Tutorial();
    if (!tutorial) return;
    _subscribed = engine::Ref<TutorialManager>(tutorial);
    _listener = tutorial->OnChangeStep.AddListener([this] { SetArrow(); });
}

void TutorialArrowSelect::OnDisable() {
    if (auto* tutorial = _subscribed.Get()) tutorial->OnChangeStep.RemoveListener(_listener);
    _subscribed = {};
}

void TutorialArrowSelect::SetArrow() {
    auto* tutorial = Tutorial();
    if (tutorial && !tutorial->IsEnded() && tutorial->CurrentStep() == Step) StartRoutine(PointLater(Step));
}

engine::Routine TutorialArrowSelect::PointLater(int step) {
    co_await engine::NextFrame{};
    co_await engine::NextFrame{};
    auto* tutorial = Tutorial();
    if (!tutorial || tutorial->IsEnded() || tutorial->CurrentStep() != step) co_return;
    if (auto* arrow = tutorial->Arrow(); arrow && Rect) arrow->Show(*Rect, Direction);
}

} // namespace tambrell
