#pragma once
// One attempt at one stage: a headless run of the whole game in its own
// temporary data folder, played by the autoplay bot from the stage's set-up to
// its first end (won or lost), or until its game-time limit. RunAttempt boots
// a fresh game for it; BootedGame plays it in a copy of a game booted once.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <stdexcept>

namespace tambrell {
class GameRun;
}

namespace tambrell::sim {

struct AttemptPlan {
    int Stage = 1;
    int Run = 0;
    double Skill = 0.5;
    /// The run's seed (see AttemptSeed).
    std::uint64_t Seed = 0;
    double Dt = 1.0 / 30.0;
    double TimeLimitSeconds = 30 * 60;
    /// Sphere-box and sphere-cylinder contacts by Bullet's general convex
    /// path instead of the game's closed form (the physics world's switch),
    /// to compare the stage table against the contacts it was first tuned on.
    bool GeneralContacts = false;
};

struct AttemptResult {
    int Stage = 0;
    int Run = 0;
    std::uint64_t Seed = 0;
    bool Won = false;
    /// Stopped at the game-time limit before the stage ended.
    bool TimedOut = false;
    /// The turn the stage ended on (the shots taken).
    int Turns = 0;
    long long Score = 0;
    int Target = 0;
    /// From the set-up to the end, in game time and in real time.
    double GameSeconds = 0;
    double RealSeconds = 0;
    int StuckTurns = 0;
    int BallsEscaped = 0;
    /// Errors the game logged during the run.
    int Errors = 0;

    nlohmann::json ToJson() const;
    /// Throws std::runtime_error naming the missing or mistyped field.
    static AttemptResult FromJson(const nlohmann::json& j);
};

/// The attempt could not be played (the game did not start, or never set the
/// stage up); the message says which and why.
class AttemptError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// The seed of attempt `run` of `stage` under the simulation's seed: the same
/// whichever worker plays it, so results do not depend on --jobs.
std::uint64_t AttemptSeed(std::uint64_t seed, int stage, int run);

/// Plays one attempt in a freshly booted game. Throws AttemptError.
AttemptResult RunAttempt(const AttemptPlan& plan);

/// The attempt's part of a run that has been started: frames until the
/// stage is set up for play, then until its end or the time limit, and the
/// result from the run's report. `untouchedFrames` (optional) gets how many
/// of the first set-up frames drew nothing from the engine's generator: up
/// to there the attempt's seed changes nothing. Throws AttemptError.
AttemptResult PlayStage(GameRun& run, const AttemptPlan& plan, int* untouchedFrames = nullptr);

/// A data folder of its own under the system's temporary folder, removed
/// with everything in it when it goes. Throws AttemptError.
class TemporaryFolder {
public:
    TemporaryFolder();
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    const std::filesystem::path& Path() const { return _path; }

private:
    std::filesystem::path _path;
};

} // namespace tambrell::sim
