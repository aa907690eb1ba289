// A scratch directory for a fuzz target: made under TMPDIR when the target
// starts, its current directory for the whole run, and removed at exit.
#pragma once

#include <string>

// Makes the directory and enters it on the first call; returns its absolute
// path (no trailing "/") on every call.
const std::string& EnterScratchDirectory();
