#pragma once
// What one simulation is asked to do: which stages, how many attempts of each,
// how well the bot plays, how many worker processes share the attempts.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tambrell::sim {

struct SimOptions {
    int FirstStage = 1;
    int LastStage = 1;
    /// Attempts per stage.
    int Runs = 1;
    /// The bot's skill, 0 (aims anywhere) to 1 (its best shot every time).
    double Skill = 0.5;
    /// Worker processes.
    int Jobs = 1;
    std::uint64_t Seed = 0;
    /// Game time an attempt may take before it is stopped and counted.
    double TimeLimitSeconds = 30 * 60;
    /// Frame time of the headless runs. At 1/30 s the win rates match those
    /// at the game's own 1/60 s; at 0.05 s and 0.1 s the bot's timing of the
    /// power bar coarsens and the win rates drop by 3 to 6 points.
    double Dt = 1.0 / 30.0;
    bool Json = false;
    /// Also lists every attempt in the JSON output.
    bool Attempts = false;
    std::string LogLevel = "error";
    /// Bullet's general contacts in every attempt (see AttemptPlan).
    bool GeneralContacts = false;
    /// A game booted for every attempt, instead of a copy of the worker's
    /// one booted game (the results are the same; see BootedGame).
    bool FreshBoot = false;

    int StageCount() const { return LastStage - FirstStage + 1; }
    int AttemptCount() const { return StageCount() * Runs; }
};

/// "A-B" (1 <= A <= B) or a single stage "N"; nothing when the text is not one.
std::optional<std::pair<int, int>> ParseStageRange(std::string_view text);

} // namespace tambrell::sim
