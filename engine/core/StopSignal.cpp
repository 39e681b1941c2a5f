#include "engine/core/StopSignal.h"

#include <csignal>

namespace engine {
namespace {

volatile std::sig_atomic_t g_signal = 0;

extern "C" void OnStopSignal(int signal) {
    g_signal = signal;
    // The next one takes its default course.
    std::signal(signal, SIG_DFL);
}

void Arm() {
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    // Interrupted system calls resume: the game never sees EINTR from this.
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

} // namespace

void StopSignal::Install() { Arm(); }

bool StopSignal::Received() { return g_signal != 0; }

int StopSignal::Signal() { return g_signal; }

void StopSignal::Reset() {
    g_signal = 0;
    Arm();
}

} // namespace engine
