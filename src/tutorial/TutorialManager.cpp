/*
 * Walks the tutorial through its numbered steps and keeps the on-screen pieces and lifted controls
 * in line with the current one. Initialize makes the canvas and pieces, then FromStart rewinds and
 * calls NextStep, which hides the pieces, asks StepAfter for the next number, rebuilds the
 * highlight table, runs the step's action and notifies the listeners. Taps and game triggers enter
 * through the check methods, which refuse before Initialize and after the end.
 */
#include "tutorial/TutorialManager.h"

#include "core/AddressableManager.h"
#include "core/Manager.h"
#include "data/DataStatic.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "tutorial/TutorialHooks.h"
#include "tutorial/TutorialPieces.h"

#include <algorithm>

namespace tambrell {
namespace {

// The list is static so that the reference handed out by Sections and ExcludedSteps stays valid
// after the call.
const std::vector<int>& NoSteps() {
    static const std::vector<int> none;
    return none;
}

} // namespace

// With sections {3, 0, 2}, step 1000 gives 1001, step 1003 skips the empty second section and
// gives 3001, and step 3002 gives no step.
std::optional<int> TutorialManager::StepAfter(const std::vector<int>& sections, int step) {
    int section = step / MULTIPLIER;
    int pace = step % MULTIPLIER + 1;
    if (section < 1) {
        // Not started yet: the first pace of the first section.
        section = 1;
        pace = 1;
    }
    // Sections of 0 paces (or any section whose paces are used up) pass on to
    // the next; past the last one there is no step.
    while (section <= static_cast<int>(sections.size()) && pace > sections[static_cast<std::size_t>(section - 1)]) {
        ++section;
        pace = 1;
    }
    if (section > static_cast<int>(sections.size())) return std::nullopt;
    return section * MULTIPLIER + pace;
}

// A table from SetStepTable wins even when it is empty. An empty table, set or fallen back to,
// makes the next NextStep end the tutorial.
const std::vector<int>& TutorialManager::Sections() const {
    if (_sections) return *_sections;
    auto* data = DataStatic::GetInstance();
    auto* init = data ? data->InitData() : nullptr;
    return init ? init->TutorialSectionStep : NoSteps();
}

const std::vector<int>& TutorialManager::ExcludedSteps() const {
    if (_excluded) return *_excluded;
    auto* data = DataStatic::GetInstance();
    auto* init = data ? data->InitData() : nullptr;
    return init ? init->TutorialExcludeStepArray : NoSteps();
}

// Leaves the current step alone; the new lengths first count at the next NextStep.
void TutorialManager::SetStepTable(std::vector<int> sections, std::vector<int> excluded) {
    _sections = std::move(sections);
    _excluded = std::move(excluded);
}

void TutorialManager::OnStart() {
    _scene = GetEngine().ActiveScene();
    RebuildHighlights();
}

void TutorialManager::OnUpdate() {
    // The engine lives on across scene loads; the controls of the new scene
    // are found again.
    if (GetEngine().ActiveScene() == _scene) return;
    _scene = GetEngine().ActiveScene();
    RebuildHighlights();
}

void TutorialManager::OnDestroy() { _highlightObjectDictionary.clear(); }

engine::Task<bool> TutorialManager::Initialize() {
    // The component can be destroyed while an asset loads, so self is tested after the awaits
    // before members are touched.
    engine::Ref<TutorialManager> self(this);
    if (!_isInitialize) {
        auto* manager = Manager::GetInstance();
        auto* assets = manager ? manager->Addressable : nullptr;
        if (!assets) throw std::runtime_error("the tutorial needs the asset service, and there is none");
        auto* canvas = co_await assets->InstantiateAsync("TutorialCanvas", &Owner());
        if (!self) co_return false;
        Parent = engine::Ref<engine::SceneObject>(canvas);
        auto* box = co_await assets->InstantiateAsync<TutorialBox>("TutorialBox", canvas);
        auto* arrow = co_await assets->InstantiateAsync<TutorialArrow>("TutorialArrow", canvas);
        auto* mask = co_await assets->InstantiateAsync<TutorialMask>("TutorialMask", canvas);
        auto* overlay = co_await assets->InstantiateAsync<TutorialOverlay>("TutorialOverlay", canvas);
        if (!self) co_return false;
        _box = engine::Ref<TutorialBox>(box);
        _arrow = engine::Ref<TutorialArrow>(arrow);
        _mask = engine::Ref<TutorialMask>(mask);
        _overlay = engine::Ref<TutorialOverlay>(overlay);
        if (mask && overlay) mask->Overlay = engine::Ref<TutorialOverlay>(overlay);
        // Set only once the pieces are stored, so a load that throws leaves the flag false. A
        // later call with the flag set just restarts the steps.
        _isInitialize = true;
    }
    PopupBase::HideAllActivePopup();
    FromStart();
    co_return true;
}

void TutorialManager::FromStart() {
    _ended = false;
    // StepAfter(1000) yields 1001 when the first section has paces. _ended must be cleared before
    // NextStep, which otherwise returns at once.
    _currentStep = MULTIPLIER; // pace 0 of section 1
    RebuildHighlights();
    NextStep();
}

void TutorialManager::NextStep() {
    if (_ended) return;
    Hide();
    auto next = StepAfter(Sections(), _currentStep);
    // _currentStep keeps the last step's number here, and End needs it to find the controls still
    // lifted for that step.
    if (!next) {
        End();
        return;
    }
    _currentStep = *next;
    // The table must match the new step before the action and the listeners run, since either may
    // ask for its highlights.
    RebuildHighlights();
    if (auto action = StepActions.find("Step_" + std::to_string(_currentStep)); action != StepActions.end())
        if (action->second) action->second();
    OnChangeStep.Invoke();
}

void TutorialManager::End() {
    // Set before the listeners are called, so a request to advance made from one of them is
    // refused.
    _ended = true;
    HideCurrentHighlightObject();
    engine::Log::Info("tutorial: ended after step {}", _currentStep);
    // Lifted controls hear of it and go home.
    OnChangeStep.Invoke();
}

bool TutorialManager::CheckNextStep() { return CheckNextStep(_currentStep); }

// The argument is only looked up in the excluded list; the advance itself starts from
// _currentStep.
bool TutorialManager::CheckNextStep(int step) {
    if (!_isInitialize || _ended) return false;
    const auto& excluded = ExcludedSteps();
    if (std::find(excluded.begin(), excluded.end(), step) != excluded.end()) return false;
    NextStep();
    return true;
}

// A trigger's enum value is itself a step number. The excluded list is not consulted, so a trigger
// can leave a step that taps cannot.
bool TutorialManager::CheckTriggerStep(Enum::TutorialTrigger trigger) {
    if (!_isInitialize || _ended || static_cast<int>(trigger) != _currentStep) return false;
    NextStep();
    return true;
}

void TutorialManager::Hide() {
    if (auto* box = _box.Get()) box->Hide();
    if (auto* arrow = _arrow.Get()) arrow->Hide();
    if (auto* overlay = _overlay.Get()) overlay->Hide();
    if (auto* mask = _mask.Get()) mask->Hide();
}

void TutorialManager::HideCurrentHighlightObject() {
    for (auto* highlight : HighlightsOf(_currentStep)) highlight->SetOriginParent();
}

// A control listed for 1001 and 1002 is entered under both while 1001 is current; one listed for
// 1002 alone is left out until that step begins.
void TutorialManager::RebuildHighlights() {
    _highlightObjectDictionary.clear();
    for (auto* highlight : GetEngine().FindComponents<TutorialHighlight>(true)) {
        if (!highlight->HasStep(_currentStep)) continue;
        for (int step : highlight->Steps) _highlightObjectDictionary[step].emplace_back(highlight);
    }
}

std::vector<TutorialHighlight*> TutorialManager::HighlightsOf(int step) const {
    std::vector<TutorialHighlight*> out;
    if (auto it = _highlightObjectDictionary.find(step); it != _highlightObjectDictionary.end())
        for (auto& r : it->second)
            if (auto* h = r.Get()) out.push_back(h);
    return out;
}

} // namespace tambrell
