// Runs pieces of a run on the host's own console back end, for the tests of
// the back ends: in process, with standard output where the test puts it.
#pragma once

#include <functional>
#include <string>

// Runs `script` on a fresh host console (MakeHostConsole) and finishes it;
// a RunEnded ends the script.
void RunOnHostConsole(const std::function<void()>& script);

// Writes the progress line of CD `cd` and ends it, as the run does.
void ProgressLine(int cd);

// Runs `script` on the host console with standard output on a pipe (so in
// line mode) and gives back every byte that reached the pipe.
std::string LineModeOutput(const std::function<void()>& script);
