#pragma once
// The attempts of a simulation summed up per stage number, printed as an
// aligned table or as JSON.

#include "app/tambrell-sim/Attempt.h"
#include "app/tambrell-sim/SimOptions.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace tambrell::sim {

struct StageSummary {
    int Stage = 0;
    int Attempts = 0;
    int Wins = 0;
    int TimedOut = 0;
    double WinRate = 0;
    double MeanTurns = 0;
    double MeanScore = 0;
    int Target = 0;
    /// Mean of score ÷ target over the attempts.
    double MeanScoreRatio = 0;
    double MeanRealSeconds = 0;
    double MeanGameSeconds = 0;
    int StuckTurns = 0;
    int BallsEscaped = 0;
    int Errors = 0;
};

/// One row per stage that has attempts, in stage order.
std::vector<StageSummary> Summarize(const std::vector<AttemptResult>& results);

std::string FormatTable(const std::vector<StageSummary>& rows);
nlohmann::json ToJson(const SimOptions& options, const std::vector<StageSummary>& rows,
                      const std::vector<AttemptResult>& results, const std::vector<std::string>& failures);

} // namespace tambrell::sim
