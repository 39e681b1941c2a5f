#pragma once
// The step-numbered tutorial engine: a sequence of steps (section x 1000 +
// pace, both from 1), each of which may show a text box, point an arrow at a
// control, lift highlighted controls above a dimming overlay with a window
// cut for them, and which moves on when the player taps the box, the
// overlay or a highlighted control, or when the game reports a trigger.
//
// It does nothing until Initialize has made its pieces, and no player flow
// calls Initialize: the tutorial a player sees is the row of cards
// (TutorialUI). The developer panel starts it.
//
// Past the last pace of the last section the tutorial ends: everything is
// hidden and every request answers false until FromStart. Sections of 0
// paces are skipped. (Reading the section table past its end, or before its
// start, is never done.)

#include "core/Enum.h"
#include "engine/core/Object.h"
#include "engine/routine/Task.h"
#include "engine/ui/UiEvent.h"
#include "tutorial/TutorialPieces.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tambrell {

class TutorialHighlight;

class TutorialManager : public engine::Component {
public:
    static constexpr int MULTIPLIER = 1000;

    /// The tutorial canvas (made by Initialize).
    engine::Ref<engine::SceneObject> Parent;
    /// After every step change (and at the end); highlights and arrows listen.
    engine::UiEvent<> OnChangeStep;
    /// Step actions by name, "Step_" followed by the step number, run as the
    /// step begins. The game defines none; a flow that uses the engine would.
    std::map<std::string, std::function<void()>> StepActions;

    bool IsInitialize() const { return _isInitialize; }
    /// True once the last pace of the last section has been left.
    bool IsEnded() const { return _ended; }
    int CurrentStep() const { return _currentStep; }
    int CurrentSection() const { return _currentStep / MULTIPLIER; }
    int CurrentPace() const { return _currentStep % MULTIPLIER; }
    TutorialArrow* Arrow() const { return _arrow.Get(); }
    TutorialMask* Mask() const { return _mask.Get(); }
    TutorialBox* Box() const { return _box.Get(); }
    TutorialOverlay* Overlay() const { return _overlay.Get(); }

    /// Makes the pieces (once), closes every open popup, starts from the
    /// first step; completes with true.
    engine::Task<bool> Initialize();
    void FromStart();
    void NextStep();
    /// Advance unless the step is excluded (false before Initialize, after
    /// the end, or for an excluded step).
    bool CheckNextStep();
    bool CheckNextStep(int step);
    /// Advance if `trigger` is the current step.
    bool CheckTriggerStep(Enum::TutorialTrigger trigger);
    /// Box, arrow, overlay and mask.
    void Hide();
    /// Puts the current step's lifted controls back where they belong.
    void HideCurrentHighlightObject();

    /// The step after `step` for a section table (entry k: paces of section
    /// k + 1): the next pace, else pace 1 of the next section that has any.
    /// A step before the first section leads to the first step. Empty when
    /// no step follows (the tutorial ends).
    static std::optional<int> StepAfter(const std::vector<int>& sections, int step);

    /// The section lengths and excluded steps in use: the static tables'
    /// unless a developer set others (SetStepTable).
    const std::vector<int>& Sections() const;
    const std::vector<int>& ExcludedSteps() const;
    /// A developer's own step table in place of the static tables'.
    void SetStepTable(std::vector<int> sections, std::vector<int> excluded);

    /// The highlighted controls of `step`, among those of the current step
    /// (rebuilt at start, after each scene load and at each step).
    std::vector<TutorialHighlight*> HighlightsOf(int step) const;
    void RebuildHighlights();

protected:
    void OnStart() override;
    void OnUpdate() override;
    void OnDestroy() override;

private:
    void End();

    std::map<int, std::vector<engine::Ref<TutorialHighlight>>> _highlightObjectDictionary;
    engine::Ref<TutorialBox> _box;
    engine::Ref<TutorialOverlay> _overlay;
    engine::Ref<TutorialArrow> _arrow;
    engine::Ref<TutorialMask> _mask;
    bool _isInitialize = false;
    bool _ended = false;
    int _currentStep = 0;
    std::optional<std::vector<int>> _sections;
    std::optional<std::vector<int>> _excluded;
    const engine::Scene* _scene = nullptr;
};

} // namespace tambrell
