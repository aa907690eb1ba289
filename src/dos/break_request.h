// The break request: one flag, set by the host's break handler (Ctrl+C,
// host/process.h) and tested by the console writers before they write.
#pragma once

bool BreakRequested();
void RequestBreak();        // what the handler does; also for tests
void ClearBreakRequest();
