#pragma once
// SIGTERM and SIGINT as a request to end the run cleanly: the handler only
// raises a flag, and the main loop, seeing it between frames, ends the run as
// it would at a closed window (report, screenshot, last save). A second
// signal while the first is being honoured ends the process at once, as the
// signal's default would have: a run stuck in its last steps stays killable.

namespace engine {

class StopSignal {
public:
    StopSignal() = delete;
    /// Installs the handlers for SIGTERM and SIGINT (once per process).
    static void Install();
    /// A stop signal arrived since Install (or since Reset).
    static bool Received();
    /// The signal that arrived, 0 when none.
    static int Signal();
    /// Forgets a received signal and re-arms the handlers (tests).
    static void Reset();
};

} // namespace engine
