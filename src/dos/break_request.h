// The break request: one flag, set by the host's break handler (Ctrl+C,
// host/process.h) and tested by the console writers before they write; and
// the request to end (SIGTERM, SIGHUP), which is a break request too, ended
// by the signal once the run has ended.
#pragma once

bool BreakRequested();
void RequestBreak();        // what the handler does; also for tests
void ClearBreakRequest();

// A break request that ends the process by `signalNumber` (RequestedEnd).
void RequestEnd(int signalNumber);
// The signal of a request to end, 0 when none came.
int RequestedEnd();
