#pragma once
// What the end of a stage asks of the game screen. The game-over popup and
// the bonus game reach the screen only through this seam (the screen
// implements it and registers itself), so the meta-game does not depend on
// the screen's flow.

namespace tambrell {

class IStageFlow {
public:
    virtual ~IStageFlow() = default;
    /// Sets up the player's CurrentStage and plays it (after Next: the stage
    /// the settlement advanced to; after Retry: the same stage again).
    virtual void NextStage() = 0;
    virtual void Retry() = 0;
    /// Leaves the stage for the main menu.
    virtual void BackToMenu() = 0;
    /// The stage goes on with two more turns (the stage rules count the revive).
    virtual void Revive() = 0;
    /// The player's dollars changed: every dollar counter refreshes.
    virtual void RefreshNumber() = 0;

    /// The screen that plays stages now, or null (no game scene, or a scene
    /// whose screen has not registered).
    static IStageFlow* Current() { return _current; }
    /// The screen registers itself when it starts and clears the seam (with
    /// its own pointer) when it goes; clearing with another pointer does nothing.
    static void Register(IStageFlow* flow) { _current = flow; }
    static void Unregister(IStageFlow* flow) {
        if (_current == flow) _current = nullptr;
    }

private:
    static inline IStageFlow* _current = nullptr;
};

} // namespace tambrell
