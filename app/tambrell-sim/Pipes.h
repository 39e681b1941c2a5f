#pragma once
// What the simulator's processes say to each other over pipes: whole writes
// through interruptions, reads to the end within a time, and a process's
// end put in words.

#include <string>

namespace tambrell::sim {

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
