// One run at a time per directory: an exclusive lock on the directory
// itself, which the host drops when the process ends, however it ends. No
// lock file appears in the directory, and no lock outlives a crash.
#pragma once

#include <functional>

#include "host/names.h"

// Takes the lock of `directory` (from HostDirectoryOf) and holds it until
// the process ends; a process holds one such lock, and taking one drops the
// one held before. While another process holds it, calls `whileWaiting` at
// once and then about ten times a second, sooner after a signal (Ctrl+C);
// `whileWaiting` may end the run by throwing, which ends the wait. False,
// without waiting, when the directory cannot be locked: it cannot be
// opened, or its file system refuses such locks (some network file
// systems do); the caller then goes on without.
bool HostLockDirectory(const HostName& directory, const std::function<void()>& whileWaiting);
