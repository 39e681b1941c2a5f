/*
 * Forks a copy of the process joined to the original by a one-way pipe, and moves text across that
 * pipe. StartAnswering hands the original the read end and a pid. The caller then reads to the end
 * or line by line against a deadline, closes the descriptor and collects the pid with WaitFor,
 * whose status ExitText puts in words. The functions keep no state between calls: leftover input
 * lives in the caller's buffer. Calls that a signal interrupts are taken up again.
 */
#include "app/tambrell-sim/Pipes.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tambrell::sim {

Answering StartAnswering(const std::function<void(int fd)>& child) {
    Answering a;
    int fds[2];
    if (pipe(fds) != 0) {
        a.Failed = Answering::Failure::Pipe;
        return a;
    }
    pid_t pid = fork();
    if (pid < 0) {
        // The two closes may overwrite errno, and callers build their message from it, so the
        // fork's own error is kept across them.
        int why = errno;
        close(fds[0]);
        close(fds[1]);
        errno = why;
        a.Failed = Answering::Failure::Fork;
        return a;
    }
    if (pid == 0) {
        close(fds[0]);
        child(fds[1]);
        _exit(3);
    }
    // While the original held a write end of its own, its reads would not see the end of the pipe
    // when the copy exits.
    close(fds[1]);
    a.Pid = pid;
    a.Fd = fds[0];
    return a;
}

int WaitFor(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

bool WriteAll(int fd, const std::string& text) {
    const char* p = text.data();
    size_t left = text.size();
    while (left > 0) {
        ssize_t n = write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        // A pipe may take only part of the text: after 4096 of 10000 bytes, the next write starts
        // at byte 4096 with 5904 left.
        p += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

bool ReadAllWithin(int fd, double seconds, std::string& text) {
    // The deadline is fixed once, so neither interruptions nor output that trickles in can stretch
    // the wait.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    char chunk[65536];
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd p{fd, POLLIN, 0};
        int ready = poll(&p, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) return false;
        if (ready == 0) return false;
        ssize_t n = read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return true;
        text.append(chunk, static_cast<size_t>(n));
    }
}

LineRead ReadLineWithin(int fd, double seconds, std::string& buffer, std::string& line) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    char chunk[65536];
    for (;;) {
        // Lines already held come first, without touching the pipe: from "a\nb\nc", two calls give
        // "a" and "b", and the third waits for the rest of "c".
        if (auto nl = buffer.find('\n'); nl != std::string::npos) {
            line = buffer.substr(0, nl);
            buffer.erase(0, nl + 1);
            return LineRead::Line;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return LineRead::TimedOut;
        pollfd p{fd, POLLIN, 0};
        int ready = poll(&p, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return LineRead::TimedOut;
        ssize_t n = read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return LineRead::Closed;
        buffer.append(chunk, static_cast<size_t>(n));
    }
}

std::string ExitText(int status) {
    if (WIFSIGNALED(status)) {
        int sig = WTERMSIG(status);
        return "was killed by signal " + std::to_string(sig) + " (" + strsignal(sig) + ")";
    }
    if (WIFEXITED(status)) return "exited with code " + std::to_string(WEXITSTATUS(status));
    return "ended with status " + std::to_string(status);
}

} // namespace tambrell::sim
