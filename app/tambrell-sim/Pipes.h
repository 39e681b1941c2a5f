#pragma once
// What the simulator's processes say to each other over pipes: whole writes
// through interruptions, reads to the end, and a process's end put in words.

#include <string>

namespace tambrell::sim {

/// Writes all of `text`; false when the other end is gone.
bool WriteAll(int fd, const std::string& text);
/// Everything the other end writes until it closes the pipe.
std::string ReadAll(int fd);
/// How a process ended, from its wait status: "exited with code 3",
/// "was killed by signal 11 (Segmentation fault)".
std::string ExitText(int status);

} // namespace tambrell::sim
