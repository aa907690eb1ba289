// The break request flag and the process's signal set-up: SIGINT notes a
// break request; SIGPIPE and SIGXFSZ are ignored so that a closed pipe or a
// file-size limit show up as failed writes instead of ending the process.
#include "system/break_request.h"

#include <signal.h>

#include <csignal>

namespace {

volatile std::sig_atomic_t breakRequest = 0;

void OnInterrupt(int) { breakRequest = 1; }

void Ignore(int signalNumber) {
    struct sigaction action {};
    action.sa_handler = SIG_IGN;
    sigemptyset(&action.sa_mask);
    sigaction(signalNumber, &action, nullptr);
}

}  // namespace

void InstallSignalHandlers() {
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    Ignore(SIGPIPE);
    Ignore(SIGXFSZ);
}

bool BreakRequested() { return breakRequest != 0; }

void RequestBreak() { breakRequest = 1; }

void ClearBreakRequest() { breakRequest = 0; }
