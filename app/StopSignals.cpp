#include "app/StopSignals.h"

#include <csignal>

namespace {

volatile std::sig_atomic_t stopSignalNumber = 0;

extern "C" void onStopSignal(int signal) {
    if (stopSignalNumber != 0) {
        // The second: the default action ends the process once this handler
        // returns (the signal is blocked while it runs).
        std::signal(signal, SIG_DFL);
        std::raise(signal);
        return;
    }
    stopSignalNumber = signal;
}

}  // namespace

void installStopSignals() {
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    // Both stop signals wait while the handler runs, so that two arriving
    // together cannot both pass for the first.
    sigaddset(&action.sa_mask, SIGTERM);
    sigaddset(&action.sa_mask, SIGINT);
    // Other threads' reads and writes go on rather than fail with EINTR; the
    // main loop's sleep still wakes.
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

int requestedStopSignal() { return stopSignalNumber; }

const char* stopSignalName(int signal) {
    switch (signal) {
    case SIGTERM:
        return "SIGTERM";
    case SIGINT:
        return "SIGINT";
    default:
        return "another signal";
    }
}
