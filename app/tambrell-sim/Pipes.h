#pragma once
// What the simulator's processes say to each other over pipes: copies of
// the process that answer on one, whole writes through interruptions, reads
// to the end within a time, and a process's end put in words.

#include <functional>
#include <string>

#include <sys/types.h>

namespace tambrell::sim {

/// A copy of this process started by StartAnswering: its pid and the read
/// end of the pipe it answers on (-1 and -1 when it could not be started).
struct Answering {
    pid_t Pid = -1;
    int Fd = -1;
    /// Which step failed (errno says why): making the pipe, or the fork.
    enum class Failure { None, Pipe, Fork } Failed = Failure::None;
};
/// Forks a copy that runs `child` with the pipe's write end; `child` ends the
/// copy itself (with _exit: the copy must not tear down what the original
/// holds), and a copy whose `child` returns ends with code 3.
Answering StartAnswering(const std::function<void(int fd)>& child);
/// Waits for the process to end, through interruptions; its wait status.
int WaitFor(pid_t pid);

/// Writes all of `text`; false when the other end is gone.
bool WriteAll(int fd, const std::string& text);
/// Everything the other end writes until it closes the pipe, waiting at
/// most `seconds` in all; false when the pipe was not closed by then
/// (`text` holds what came).
bool ReadAllWithin(int fd, double seconds, std::string& text);
/// Takes the next whole line (without its newline) from `buffer` and what
/// the other end writes, waiting at most `seconds`.
enum class LineRead { Line, Closed, TimedOut };
LineRead ReadLineWithin(int fd, double seconds, std::string& buffer, std::string& line);
/// How a process ended, from its wait status: "exited with code 3",
/// "was killed by signal 11 (Segmentation fault)".
std::string ExitText(int status);

} // namespace tambrell::sim
