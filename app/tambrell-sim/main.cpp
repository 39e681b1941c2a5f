// tambrell-sim: plays many stages headless with the autoplay bot and sums the
// attempts up per stage (win rate, turns used, score against target, real
// time), to tune the stage table.
#include "app/tambrell-sim/Attempt.h"
#include "app/tambrell-sim/SimOptions.h"
#include "app/tambrell-sim/StageSummary.h"
#include "app/tambrell-sim/WorkerPool.h"
#include "engine/core/Log.h"

#include <CLI/CLI.hpp>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

using namespace tambrell::sim;

int main(int argc, char** argv) {
    CLI::App app{"Plays stages headless with the autoplay bot and prints, per stage, the win rate, the mean turns "
                 "used, the mean score against the target and the mean real time.",
                 "tambrell-sim"};
    SimOptions o;
    std::string stages;
    double minutes = 30;
    app.add_option("--stages", stages, "stages to play: A-B (from A to B) or N")->required();
    app.add_option("--runs", o.Runs, "attempts per stage (default 1)")->check(CLI::Range(1, 100000));
    app.add_option("--skill", o.Skill, "the bot's skill from 0 to 1 (default 0.5)")->check(CLI::Range(0.0, 1.0));
    app.add_option("--jobs", o.Jobs, "worker processes (default 1)")->check(CLI::Range(1, 256));
    app.add_option("--seed", o.Seed, "seed of the simulation; the same seed gives the same results");
    app.add_option("--time-limit", minutes, "game-time limit of one attempt in minutes (default 30)")
        ->check(CLI::Range(0.01, 1e6));
    app.add_option("--dt", o.Dt, "frame time of the headless runs in seconds (default 1/30)")
        ->check(CLI::Range(0.0001, 0.1));
    app.add_flag("--general-contacts", o.GeneralContacts,
                 "solve sphere-box and sphere-cylinder contacts by Bullet's general convex path instead of the game's "
                 "closed form, to compare against it");
    app.add_flag("--fresh-boot", o.FreshBoot,
                 "boot a fresh game for every attempt instead of copying each worker's one booted game (slower, the "
                 "same results)");
    app.add_flag("--json", o.Json, "print JSON instead of a table");
    app.add_flag("--attempts", o.Attempts, "with --json, also list every attempt");
    app.add_option("--log-level", o.LogLevel, "the game's log level: trace, debug, info, warning, error or off "
                                              "(default error)")
        ->check(CLI::IsMember({"trace", "debug", "info", "warning", "warn", "error", "off"}));
    app.set_version_flag("--version", "tambrell-sim 0.1.0");
    try {
        app.parse(argc, argv);
        auto range = ParseStageRange(stages);
        if (!range)
            throw CLI::ValidationError("--stages", "expected A-B with 1 <= A <= B (for example 1-20) or one stage N, got \"" +
                                                       stages + "\"");
        o.FirstStage = range->first;
        o.LastStage = range->second;
        if (o.Attempts && !o.Json) throw CLI::ValidationError("--attempts", "lists attempts in the JSON output only; add --json");
    } catch (const CLI::ParseError& e) {
        int code = app.exit(e);
        return e.get_exit_code() == 0 ? code : 2;
    }
    o.TimeLimitSeconds = minutes * 60;
    engine::LogLevel level = engine::LogLevel::Error;
    engine::Log::ParseLevel(o.LogLevel, level);
    engine::Log::SetLevel(level);

    std::vector<AttemptPlan> plans;
    for (int stage = o.FirstStage; stage <= o.LastStage; ++stage)
        for (int run = 0; run < o.Runs; ++run)
            plans.push_back({stage, run, o.Skill, AttemptSeed(o.Seed, stage, run), o.Dt, o.TimeLimitSeconds,
                             o.GeneralContacts});

    // A worker interrupted (Ctrl-C, kill) ends at once; left to SDL, the signal
    // would only quit the attempt in play and the worker would go on.
    setenv("SDL_NO_SIGNAL_HANDLERS", "1", 1);
    bool tty = isatty(STDERR_FILENO);
    auto began = std::chrono::steady_clock::now();
    auto outcome = RunInWorkers(plans, o.Jobs, o.FreshBoot, [tty](int done, int total) {
        if (tty) std::fprintf(stderr, "\r%d/%d attempts", done, total);
    });
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    if (tty) std::fprintf(stderr, "\n");

    auto rows = Summarize(outcome.Results);
    if (o.Json) {
        auto j = ToJson(o, rows, outcome.Results, outcome.Failures);
        j["wallSeconds"] = wall;
        std::printf("%s\n", j.dump(2).c_str());
    } else {
        std::printf("%s", FormatTable(rows).c_str());
        std::printf("%d attempts, skill %.2f, seed %llu, %d jobs, %.1f s\n", static_cast<int>(outcome.Results.size()),
                    o.Skill, static_cast<unsigned long long>(o.Seed), o.Jobs, wall);
    }
    for (const auto& f : outcome.Failures) std::fprintf(stderr, "tambrell-sim: %s\n", f.c_str());
    if (!outcome.Failures.empty()) {
        std::fprintf(stderr, "tambrell-sim: %zu of %zu attempts were not played\n", plans.size() - outcome.Results.size(),
                     plans.size());
        return 1;
    }
    return 0;
}
