#pragma once
// The developer panels over the game scene, built only with `--dev`: F2 on
// the main menu opens them (the menu steps aside), their Close button closes
// them, and Escape goes one level back (from a tool to the panel, from the
// panel to the menu). They hold the popups, requests and ads test panels,
// the step tutorial's test panel, and the tools that take the panel's place
// until their Back: the sandbox, the gacha prize tester and the reel toy.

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
    /// Escape: an open tool gives way to the panel; the panel closes. One
    /// handler for every level, so one press never goes back two levels in
    /// the frame a panel reappears.
    void Back();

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
