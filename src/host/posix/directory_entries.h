// Reading a directory's entries on POSIX: the one reader both the walk to a
// name and the held listings use, and the count of its reads that tests
// watch (host/names_testing.h).
#pragma once

#include <sys/stat.h>

#include <functional>
#include <string_view>

#include "host/names.h"

// Calls take(name, kind) for every entry of the directory open as dirFd
// ("." and ".." never), in the directory's order, and closes dirFd.
// `opened` gets the directory's stat taken before the reading, so that a
// change during it shows at the next check. False (errno set) when the
// directory cannot be read.
bool ReadDirectoryEntries(int dirFd, struct stat* opened,
                          const std::function<void(std::string_view name, HostEntryKind kind)>& take);
