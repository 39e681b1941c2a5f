/*
 * Shares a list of attempts among forked worker processes and gathers what they report. Each
 * worker takes every jobs-th plan and sends JSON lines down its own pipe: a start line, then a
 * result or a failure, for each attempt. The parent polls the pipes, cuts the bytes into lines and
 * counts finished attempts until each pipe closes. It then collects the processes, reports those
 * that ended badly or fell short, and sorts the results. Workers share no memory with the parent
 * after the fork, so the pipe is their only way to report.
 */
#include "app/tambrell-sim/WorkerPool.h"

#include "app/tambrell-sim/BootedGame.h"
#include "app/tambrell-sim/Pipes.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tambrell::sim {
namespace {

struct Worker {
    pid_t Pid = -1;
    int Fd = -1;
    int Assigned = 0;
    // Failed attempts count here as well as won or lost ones, so a worker that reported on all its
    // work reaches Assigned.
    int Finished = 0;
    // Bytes received but not yet taken as lines; between reads it holds at most one unfinished
    // line.
    std::string Buffer;
    /// The attempt it is playing ("stage 4 run 2"), from its last start line.
    std::string Playing;
};

std::string Where(const AttemptPlan& s) { return "stage " + std::to_string(s.Stage) + " run " + std::to_string(s.Run); }

// Plays plans index, index + jobs, index + 2 * jobs and so on: with 3 jobs, worker 1 plays plans
// 1, 4 and 7. The parent counts Assigned with the same stride, so the two must change together.
[[noreturn]] void WorkerMain(const std::vector<AttemptPlan>& plans, int index, int jobs, bool freshBoot, int fd) {
    // Writing to a pipe nobody reads would otherwise kill the process; ignored, the signal becomes
    // a failed write that WriteAll reports. Copies forked from here inherit this.
    std::signal(SIGPIPE, SIG_IGN);
    // One boot for all of the worker's attempts; should it fail, each
    // attempt says so.
    std::unique_ptr<BootedGame> game;
    std::string bootFailure;
    // The worker's first plan only supplies the frame time, skill and contacts, which Play demands
    // be the same in the later ones. An empty plan list still gets one worker, which then has
    // nothing to boot for.
    if (!freshBoot && static_cast<size_t>(index) < plans.size()) {
        try {
            game = std::make_unique<BootedGame>(plans[static_cast<size_t>(index)]);
        } catch (const std::exception& e) {
            bootFailure = e.what();
        }
    }
    auto send = [fd](const nlohmann::json& line) {
        if (!WriteAll(fd, line.dump() + "\n")) _exit(3);
    };
    // The set-up frames an attempt plays before the first draw from the
    // generator, as the last attempt played from the boot found them.
    int untouchedFrames = 0;
    const auto step = static_cast<size_t>(jobs);
    for (size_t i = static_cast<size_t>(index); i < plans.size();) {
        // The worker's attempts at this stage, one after another.
        std::vector<const AttemptPlan*> group;
        // The inner loop moves i past the group, which is why the outer loop has no step of its
        // own. With 2 jobs and stages 1 1 1 1 2 2, worker 0 gets plans 0 and 2 as one group, then
        // plan 4.
        for (; i < plans.size() && (group.empty() || plans[i].Stage == group.front()->Stage); i += step)
            group.push_back(&plans[i]);
        size_t played = 0;
        // The first group is played from the boot, since the frame count is still 0 until an
        // attempt has measured it. A lone attempt would gain nothing from a stage copy.
        if (game && group.size() > 1 && untouchedFrames > 0) {
            // What the stage copy does not play (it may end, or not be made)
            // is played from the boot.
            try {
                game->PlayFromStage(group, untouchedFrames, [&](const nlohmann::json& answer) {
                    // Answers come in plan order, so played both picks the plan for this answer
                    // and marks where the loop below takes over, even if the call throws midway.
                    const auto& plan = *group[played++];
                    send({{"start", Where(plan)}});
                    if (answer.contains("result")) send({{"result", answer["result"]}});
                    else send({{"failure", Where(plan) + ": " + answer.value("error", std::string("no answer"))}});
                });
            } catch (const std::exception&) {
            }
        }
        for (; played < group.size(); ++played) {
            const auto& plan = *group[played];
            send({{"start", Where(plan)}});
            nlohmann::json line;
            try {
                // A failed boot becomes one failure per attempt, so the worker still accounts for
                // all its plans and exits normally.
                if (!bootFailure.empty()) throw AttemptError(bootFailure);
                line = {{"result", (game ? game->Play(plan) : RunAttempt(plan)).ToJson()}};
                if (game) untouchedFrames = game->LastUntouchedFrames();
            } catch (const std::exception& e) {
                line = {{"failure", Where(plan) + ": " + e.what()}};
            }
            send(line);
        }
    }
    // _exit runs no destructors, so the game has to be released by hand before it. The same holds
    // for buffered output, which is flushed below.
    game.reset(); // its data folders go with it
    close(fd);
    std::fflush(nullptr);
    _exit(0);
}

/// Takes the complete lines of a worker's buffer.
void ReadLines(Worker& w, int index, PoolOutcome& out, int& done, int total,
               const std::function<void(int, int)>& progress) {
    // One read may bring several lines or part of one. Whole lines are handled in turn and erased
    // together at the end; a trailing piece stays for the next read to complete.
    size_t start = 0;
    for (size_t nl; (nl = w.Buffer.find('\n', start)) != std::string::npos; start = nl + 1) {
        std::string text = w.Buffer.substr(start, nl - start);
        std::string who = "worker " + std::to_string(index + 1);
        try {
            auto j = nlohmann::json::parse(text);
            if (j.contains("start")) {
                w.Playing = j["start"].get<std::string>();
            } else if (j.contains("result")) {
                // Parsing comes before the count: a result that cannot be read throws, is noted as
                // a failure line and leaves Finished short, so the final check reports the worker
                // too.
                out.Results.push_back(AttemptResult::FromJson(j["result"]));
                ++w.Finished;
                w.Playing.clear();
                if (progress) progress(++done, total);
            } else if (j.contains("failure")) {
                out.Failures.push_back(who + ": " + j["failure"].get<std::string>());
                ++w.Finished;
                w.Playing.clear();
                if (progress) progress(++done, total);
            } else {
                out.Failures.push_back(who + " sent a line of no known kind: " + text);
            }
        } catch (const std::exception& e) {
            out.Failures.push_back(who + " sent an unreadable line (" + e.what() + "): " + text);
        }
    }
    w.Buffer.erase(0, start);
}

} // namespace

// Returns once every started worker has ended; problems come back as text in Failures. progress is
// optional and is called in the parent, once per finished attempt, failed ones included.
PoolOutcome RunInWorkers(const std::vector<AttemptPlan>& plans, int jobs, bool freshBoot,
                         const std::function<void(int done, int total)>& progress) {
    PoolOutcome out;
    // No more workers than plans, and at least one: 8 jobs for 3 plans become 3, and 0 jobs become
    // 1.
    jobs = std::max(1, std::min<int>(jobs, static_cast<int>(plans.size())));
    std::vector<Worker> workers(static_cast<size_t>(jobs));
    std::fflush(nullptr); // nothing buffered is written twice by the children
    for (int w = 0; w < jobs; ++w) {
        Answering started = StartAnswering([&](int fd) {
            // The child inherits the parent's read ends of the earlier workers' pipes. Were they
            // left open, those workers could go on writing unnoticed after the parent is gone.
            for (int v = 0; v < w; ++v) close(workers[static_cast<size_t>(v)].Fd);
            WorkerMain(plans, w, jobs, freshBoot, fd);
        });
        if (started.Failed == Answering::Failure::Pipe) {
            out.Failures.push_back(std::string("cannot make a pipe for worker ") + std::to_string(w + 1) + ": " +
                                   std::strerror(errno));
            // No further workers are started, but those already running are still read and waited
            // for.
            break;
        }
        if (started.Failed == Answering::Failure::Fork) {
            out.Failures.push_back(std::string("cannot start worker ") + std::to_string(w + 1) + ": " + std::strerror(errno));
            break;
        }
        auto& worker = workers[static_cast<size_t>(w)];
        worker.Pid = started.Pid;
        worker.Fd = started.Fd;
        for (size_t i = static_cast<size_t>(w); i < plans.size(); i += static_cast<size_t>(jobs)) ++worker.Assigned;
    }

    int done = 0, total = static_cast<int>(plans.size());
    for (;;) {
        // Rebuilt each round, because closed pipes drop out; owner maps a position in fds back to
        // its worker.
        std::vector<pollfd> fds;
        std::vector<size_t> owner;
        for (size_t w = 0; w < workers.size(); ++w)
            if (workers[w].Fd >= 0) {
                fds.push_back({workers[w].Fd, POLLIN, 0});
                owner.push_back(w);
            }
        if (fds.empty()) break;
        if (poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR) continue;
            out.Failures.push_back(std::string("cannot wait for the workers: ") + std::strerror(errno));
            break;
        }
        for (size_t k = 0; k < fds.size(); ++k) {
            // A hang-up can arrive with data still in the pipe, so it is read like input; the pipe
            // is closed only once a read brings nothing more.
            if (!(fds[k].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            auto& w = workers[owner[k]];
            char chunk[65536];
            ssize_t n = read(w.Fd, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR) continue;
            if (n > 0) {
                w.Buffer.append(chunk, static_cast<size_t>(n));
                ReadLines(w, static_cast<int>(owner[k]), out, done, total, progress);
            } else {
                close(w.Fd);
                w.Fd = -1;
            }
        }
    }

    for (size_t w = 0; w < workers.size(); ++w) {
        auto& worker = workers[w];
        if (worker.Pid < 0) continue;
        // Still open only when polling failed. Closing it makes the worker's next send fail, so
        // that it exits and the wait below can end.
        if (worker.Fd >= 0) close(worker.Fd);
        int status = WaitFor(worker.Pid);
        bool clean = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        // Both tests are needed: a worker can exit with code 0 and still have reported fewer
        // attempts than it was given.
        if (!clean || worker.Finished < worker.Assigned) {
            std::string line = "worker " + std::to_string(w + 1) + " (pid " + std::to_string(worker.Pid) + ") " +
                               ExitText(status) + " after " + std::to_string(worker.Finished) + " of " +
                               std::to_string(worker.Assigned) + " attempts";
            if (!worker.Playing.empty()) line += ", while playing " + worker.Playing;
            if (!worker.Buffer.empty()) line += "; its last words were cut off: " + worker.Buffer;
            out.Failures.push_back(line);
        }
    }
    // Results arrive in whatever order the workers finish; sorting by stage, then run, makes the
    // list independent of timing and of the number of jobs.
    std::sort(out.Results.begin(), out.Results.end(), [](const AttemptResult& a, const AttemptResult& b) {
        return a.Stage != b.Stage ? a.Stage < b.Stage : a.Run < b.Run;
    });
    return out;
}

} // namespace tambrell::sim
