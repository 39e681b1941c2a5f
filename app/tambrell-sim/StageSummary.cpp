/*
 * Turns a flat list of attempts into one row per stage, then prints the rows as fixed-width text
 * or as JSON. Summarize adds everything up in a first pass and divides by the attempt count in a
 * second, so its mean fields hold sums until then. Both output functions take finished rows and
 * compute nothing but the win percentage. The JSON also carries the options, the failure texts
 * and, on request, the single attempts.
 */
#include "app/tambrell-sim/StageSummary.h"

#include <fmt/format.h>

#include <map>

namespace tambrell::sim {

std::vector<StageSummary> Summarize(const std::vector<AttemptResult>& results) {
    // The map creates a zeroed row at a stage's first attempt and keeps the stages in ascending
    // order, whatever order the results come in.
    std::map<int, StageSummary> byStage;
    for (const auto& a : results) {
        auto& s = byStage[a.Stage];
        s.Stage = a.Stage;
        ++s.Attempts;
        s.Wins += a.Won ? 1 : 0;
        s.TimedOut += a.TimedOut ? 1 : 0;
        s.MeanTurns += a.Turns;
        s.MeanScore += static_cast<double>(a.Score);
        // Not a sum: the row keeps the target of the last attempt seen, which assumes that a
        // stage's attempts share one target.
        s.Target = a.Target;
        // An attempt without a positive target adds 0 instead of dividing by it, yet still counts
        // in the mean: ratios of 1.5 and 0 average to 0.75.
        s.MeanScoreRatio += a.Target > 0 ? static_cast<double>(a.Score) / a.Target : 0;
        s.MeanRealSeconds += a.RealSeconds;
        s.MeanGameSeconds += a.GameSeconds;
        s.StuckTurns += a.StuckTurns;
        s.BallsEscaped += a.BallsEscaped;
        s.Errors += a.Errors;
    }
    std::vector<StageSummary> rows;
    for (auto& [stage, s] : byStage) {
        // A double, so that wins are not divided as integers: 1 win in 4 attempts gives 0.25, not
        // 0.
        double n = s.Attempts;
        s.WinRate = s.Wins / n;
        s.MeanTurns /= n;
        s.MeanScore /= n;
        s.MeanScoreRatio /= n;
        s.MeanRealSeconds /= n;
        s.MeanGameSeconds /= n;
        rows.push_back(s);
    }
    return rows;
}

std::string FormatTable(const std::vector<StageSummary>& rows) {
    // The column widths here must match those of the row format below, or the headings drift off
    // their numbers. WinRate is a fraction, so 0.25 is printed as 25.0.
    std::string out = fmt::format("{:>5}  {:>4}  {:>6}  {:>5}  {:>9}  {:>7}  {:>7}  {:>7}  {:>8}  {:>5}  {:>7}\n", "stage",
                                  "runs", "win %", "turns", "score", "target", "score/t", "real s", "timeouts",
                                  "stuck", "escaped");
    for (const auto& s : rows)
        out += fmt::format("{:>5}  {:>4}  {:>6.1f}  {:>5.2f}  {:>9.1f}  {:>7}  {:>7.2f}  {:>7.3f}  {:>8}  {:>5}  {:>7}\n",
                           s.Stage, s.Attempts, 100 * s.WinRate, s.MeanTurns, s.MeanScore, s.Target,
                           s.MeanScoreRatio, s.MeanRealSeconds, s.TimedOut, s.StuckTurns, s.BallsEscaped);
    return out;
}

nlohmann::json ToJson(const SimOptions& options, const std::vector<StageSummary>& rows,
                      const std::vector<AttemptResult>& results, const std::vector<std::string>& failures) {
    nlohmann::json stages = nlohmann::json::array();
    for (const auto& s : rows)
        stages.push_back({{"stage", s.Stage},
                          {"attempts", s.Attempts},
                          {"wins", s.Wins},
                          {"winRate", s.WinRate},
                          {"meanTurns", s.MeanTurns},
                          {"meanScore", s.MeanScore},
                          {"target", s.Target},
                          {"meanScoreRatio", s.MeanScoreRatio},
                          {"meanRealSeconds", s.MeanRealSeconds},
                          {"meanGameSeconds", s.MeanGameSeconds},
                          {"timedOut", s.TimedOut},
                          {"stuckTurns", s.StuckTurns},
                          {"ballsEscaped", s.BallsEscaped},
                          {"errors", s.Errors}});
    nlohmann::json j = {{"firstStage", options.FirstStage},
                        {"lastStage", options.LastStage},
                        {"runs", options.Runs},
                        {"skill", options.Skill},
                        {"seed", options.Seed},
                        {"timeLimitSeconds", options.TimeLimitSeconds},
                        {"dt", options.Dt},
                        {"stages", stages},
                        {"failures", failures}};
    // The list can be long, so it is left out unless asked for; the key is then absent, not empty.
    if (options.Attempts) {
        nlohmann::json list = nlohmann::json::array();
        for (const auto& a : results) list.push_back(a.ToJson());
        j["attempts"] = list;
    }
    return j;
}

} // namespace tambrell::sim
