#pragma once
// A game booted once per worker and copied for each attempt. Booting (the
// splash, the scene loads) costs more than many a stage, so a worker boots
// one game up to the moment its game scene opens, the last moment at which
// nothing in it depends on the attempt: the seeded draws, the sign-in that
// reads the player's record and the stage set-up all come later. Each attempt
// then runs in a forked copy of that process, with the data folder put back
// as it was at that moment (a clean record), the attempt's seed and stage
// applied, and plays exactly as a fresh boot with that seed would.
//
// A copy, not a reset in place: a reset would have to undo everything an
// attempt leaves behind (the physics engine's pair cache and broadphase
// history, the clock, pools, stored records), and anything it missed would
// change the next attempt.

#include "app/tambrell-sim/Attempt.h"

#include <memory>

namespace tambrell::sim {

class BootedGame {
public:
    /// Boots for attempts played like `like` (frame time, skill, contacts).
    /// Throws AttemptError when the game does not start or never opens its
    /// game scene.
    explicit BootedGame(const AttemptPlan& like);
    ~BootedGame();
    BootedGame(const BootedGame&) = delete;
    BootedGame& operator=(const BootedGame&) = delete;

    /// Plays one attempt in a copy of the booted game. Throws AttemptError
    /// when the attempt fails, when its process ends badly, or when the plan
    /// asks for another frame time, skill or contacts than the boot.
    AttemptResult Play(const AttemptPlan& plan);

private:
    /// What the forked copy runs; its result or its error as one JSON line.
    std::string PlayHere(const AttemptPlan& plan);
    /// Forks the copy and reads its answer; false when it gave none in time
    /// (it is killed then). `status` is its wait status.
    bool RunCopy(const AttemptPlan& plan, std::string& text, int& status);
    void RestoreFolder();

    AttemptPlan _like;
    TemporaryFolder _folder;
    /// The data folder as it was at the boot's end.
    TemporaryFolder _pristine;
    std::unique_ptr<GameRun> _run;
};

} // namespace tambrell::sim
