// The break request flag, written from a signal or console handler.
#include "dos/break_request.h"

#include <csignal>

namespace {

volatile std::sig_atomic_t breakRequest = 0;
volatile std::sig_atomic_t endSignal = 0;

}  // namespace

bool BreakRequested() { return breakRequest != 0; }

void RequestBreak() { breakRequest = 1; }

void ClearBreakRequest() { breakRequest = 0; }

void RequestEnd(int signalNumber) {
    endSignal = signalNumber;
    breakRequest = 1;
}

int RequestedEnd() { return endSignal; }
