#pragma once
// Shares attempts among worker processes. Each worker is forked, boots one
// game and plays its share one after another, each attempt in a copy of that
// booted game (see BootedGame), or with `freshBoot` in a game booted for the
// attempt alone; it sends one JSON line per finished attempt to the parent
// over its own pipe. A worker that fails an attempt, dies or exits badly is
// reported, never hidden.

#include "app/tambrell-sim/Attempt.h"

#include <functional>
#include <string>
#include <vector>

namespace tambrell::sim {

struct PoolOutcome {
    /// Every attempt that finished, ordered by stage, then run.
    std::vector<AttemptResult> Results;
    /// One line per attempt that could not be played and per worker that
    /// ended badly.
    std::vector<std::string> Failures;
};

/// Worker w (0-based) plays plans w, w + jobs, w + 2 jobs, ... `progress`
/// (optional) is called in the parent after every finished attempt.
PoolOutcome RunInWorkers(const std::vector<AttemptPlan>& plans, int jobs, bool freshBoot = false,
                         const std::function<void(int done, int total)>& progress = {});

} // namespace tambrell::sim
