// The break request: SIGINT (Ctrl+C on the terminal, or a signal from
// anywhere) sets one flag that the console writers test before writing.
#pragma once

// Installs the SIGINT handler and ignores SIGPIPE and SIGXFSZ, so that a
// closed pipe or a file-size limit come back as failed writes.
void InstallSignalHandlers();

bool BreakRequested();
void RequestBreak();        // what the handler does; also for tests
void ClearBreakRequest();
