#pragma once
// The scene components that work with the tutorial engine: a trigger bound
// to a game event, a control lifted above the overlay during its steps, and
// a control the engine's arrow points at when its step begins. They register
// with the engine as they are enabled and act only once it is initialised.

#include "core/Enum.h"
#include "engine/core/Object.h"
#include "engine/routine/Routine.h"
#include "tutorial/TutorialPieces.h"

#include <vector>

namespace engine {
class Image;
class RectTransform;
} // namespace engine

namespace tambrell {

class TutorialManager;

/// The engine: the manager's, or null.
TutorialManager* Tutorial();

class TutorialCheckTrigger : public engine::Component {
public:
    std::vector<Enum::TutorialTrigger> Triggers;

    /// Bound to a game event: each entry in order advances once if it is the
    /// current step (entries listing consecutive steps advance several).
    void CheckTutorialTrigger();
};

class TutorialHighlight : public engine::Component {
public:
    /// Its home.
    engine::Ref<engine::SceneObject> Parent;
    engine::Ref<engine::RectTransform> Rect;
    engine::Ref<engine::Image> Image;
    std::vector<int> Steps;
    /// Lifted to the very top (above the box); otherwise just above the overlay.
    bool IsPriority = false;

    bool IsLifted() const { return _lifted; }
    bool HasStep(int step) const;
    /// Lifts it during its steps, one frame after the step begins.
    void CheckHighlight();
    /// Back under Parent at its own place.
    void SetOriginParent();
    /// Bound to the control: advances the engine during its steps.
    void NextStep();
    /// Bound to the control: during its steps, hides the pieces, puts it back
    /// and advances unless the step is excluded.
    void CheckNextStep();

protected:
    void OnStart() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    engine::Routine LiftNextFrame();
    void Remember();

    bool _remembered = false;
    bool _lifted = false;
    int _siblingIndex = 0;
    engine::Vec2 _anchoredPosition{0, 0};
    int _listener = 0;
    engine::Ref<TutorialManager> _subscribed;
    engine::RoutineHandle _lift;
};

class TutorialArrowSelect : public engine::Component {
public:
    engine::Ref<engine::RectTransform> Rect;
    TutorialArrow::Direction Direction = TutorialArrow::Direction::Bottom;
    int Step = 0;

    /// When its step begins: two frames later, if the step is still the
    /// same, the engine's arrow points at Rect.
    void SetArrow();

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    engine::Routine PointLater(int step);

    int _listener = 0;
    engine::Ref<TutorialManager> _subscribed;
};

} // namespace tambrell
