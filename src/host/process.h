// The host process: its environment, its standard streams for the few
// messages that do not go through the console, and the set-up that turns
// Ctrl+C into the break request.
#pragma once

#include <string>
#include <string_view>

// The value of the environment variable `name` in the program's bytes, into
// `value`; false, with `value` left as it was, when it is not set.
bool HostEnvironmentVariable(std::string_view name, std::string* value);

// Writes all of `text` to standard output or standard error, unbuffered; a
// failing stream is given up silently.
void HostWriteStandardOutput(std::string_view text);
void HostWriteStandardError(std::string_view text);

// Where this host's user documentation is, as --help and the warnings name
// it: "man romlist" on POSIX, the README in the zip on Windows.
std::string_view HostDocumentation();

// For the life of the process: Ctrl+C (SIGINT, or the console's Ctrl+C and
// Ctrl+Break) calls `onBreak` and does nothing else, so `onBreak` must be
// safe in a signal handler; a closed pipe or a file-size limit come back as
// failed writes instead of ending the process. A request to end the process
// (SIGTERM, SIGHUP) calls `onEnd` with its signal number, as safely, and
// from then on a write to the console or a standard stream that would wait
// for its reader is given up (HostEndRequested), so that the run comes to
// its end.
void HostInstallBreakHandler(void (*onBreak)(), void (*onEnd)(int signalNumber));

// True once a request to end the process has come.
bool HostEndRequested();

// Ends the process as the signal would have by its default action, once the
// run has ended because of it.
[[noreturn]] void HostEndBySignal(int signalNumber);
