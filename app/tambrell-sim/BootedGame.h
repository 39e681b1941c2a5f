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
// Most of what a copy plays before its stage is set up (the sign-in, the
// menu, the first frames of the stage's set-up) depends on the stage alone,
// not on the seed: nothing draws from the engine's generator until the
// set-up's first draw. So the attempts at one stage can start from a copy
// that has already played those frames: PlayFromStage makes one such stage
// copy and plays each attempt in a copy of it. It is exact as long as the
// generator is untouched at the point of the copy, which it checks.
//
// A copy, not a reset in place: a reset would have to undo everything an
// attempt leaves behind (the physics engine's pair cache and broadphase
// history, the clock, pools, stored records), and anything it missed would
// change the next attempt.

#include "app/tambrell-sim/Attempt.h"

#include <functional>
#include <memory>
#include <vector>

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
    /// After Play: how many set-up frames of that attempt drew nothing from
    /// the generator (the frames a stage copy may play before the seed).
    int LastUntouchedFrames() const { return _lastUntouched; }

    /// Plays `plans` (all of one stage, each as Play would) in copies of a
    /// stage copy: a copy of the booted game that has played the first
    /// `frames` frames of that stage. `answer` gets, in order, each attempt's
    /// line as the worker sends it on ({"result": ...} or {"failure": ...}).
    /// Returns how many plans were answered; the others are left to Play (the
    /// stage copy could not play those frames without a draw from the
    /// generator, or it ended or hung).
    std::size_t PlayFromStage(const std::vector<const AttemptPlan*>& plans, int frames,
                              const std::function<void(const nlohmann::json&)>& answer);

private:
    /// What the forked copy runs; its result or its error as one JSON line.
    std::string PlayHere(const AttemptPlan& plan);
    /// Forks the copy and reads its answer; false when it gave none in time
    /// (it is killed then). `status` is its wait status.
    bool RunCopy(const AttemptPlan& plan, std::string& text, int& status);
    void RestoreFolder();
    /// What the stage copy runs: its frames, then the attempts; one line per
    /// attempt to `fd`, or one {"unavailable": why} line.
    [[noreturn]] void ServeStage(const std::vector<const AttemptPlan*>& plans, int frames, const std::filesystem::path& keep, int fd);

    AttemptPlan _like;
    TemporaryFolder _folder;
    /// The data folder as it was at the boot's end.
    TemporaryFolder _pristine;
    /// Where each attempt's data folder comes from: the boot's, or in a
    /// stage copy the folder as it was when its frames were played.
    std::filesystem::path _restoreFrom;
    std::unique_ptr<GameRun> _run;
    int _lastUntouched = 0;
};

} // namespace tambrell::sim
