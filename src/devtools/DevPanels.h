#pragma once
// The developer panels over the game scene, built only with `--dev`: F2 on
// the main menu opens them (the menu steps aside), Escape or their Close
// button closes them. They hold the popups and requests test panels, the
// sandbox and the step tutorial's test panel. (The ads and gacha prize test
// panels are not built yet: those services are not in the game yet.)

#include "engine/core/Object.h"
#include "engine/routine/Task.h"

#include <optional>

namespace engine {
class Label;
}

namespace tambrell {

class DevPanels : public engine::Component {
public:
    engine::Ref<engine::SceneObject> Root;

    void SetActive(bool shown);
    bool IsShown() const;

protected:
    void OnUpdate() override;
};

/// Starts the step tutorial and walks it: every step shows its text box (the
/// game itself defines no step actions; this panel's are for trying the
/// engine out).
class UnitTestTutorial : public engine::Component {
public:
    engine::Ref<engine::Label> Status;
    /// What the arrow of the second step points at.
    engine::Ref<engine::SceneObject> ArrowTarget;

    void StartTutorial();
    void NextStep();
    void Hide();

protected:
    void OnUpdate() override;

private:
    std::optional<engine::Task<bool>> _start;
};

} // namespace tambrell
