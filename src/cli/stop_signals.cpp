#include "cli/stop_signals.h"

#include <csignal>

#include "platform/file.h"

namespace tavrel::cli {

namespace {
volatile std::sig_atomic_t g_stop_signal = 0;

extern "C" void OnStopSignal(int number) {
    g_stop_signal = number;
    // A run waiting on a silent writer or a stalled reader stops waiting.
    platform::WakeForStop();
}
}  // namespace

void InstallStopSignals() {
    platform::EnableStopWake();
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    // The first signal asks the run to stop; the default action comes back for a second one.
    action.sa_flags = SA_RESETHAND;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

int StopSignal() {
    return g_stop_signal;
}

bool StopRequested() {
    return g_stop_signal != 0;
}

}  // namespace tavrel::cli
