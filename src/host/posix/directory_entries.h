// Reading a directory's entries on POSIX: the one reader both the walk to a
// name and the held listings use, and the count of its reads that tests
// watch (host/names_testing.h).
#pragma once

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <memory>
#include <string_view>

#include "host/names.h"

// The kind of an entry read from the directory `dir`: the entry's own type,
// or where the file system does not give one, that of a stat.
HostEntryKind KindOfEntry(DIR* dir, const struct dirent& entry);

struct DirectoryCloser {
    void operator()(DIR* dir) const;
};
using DirectoryStream = std::unique_ptr<DIR, DirectoryCloser>;

// The directory open as dirFd as a stream, which then owns dirFd; `opened`
// gets the directory's stat first unless it is null, and the read is
// counted. Null (errno set, dirFd closed) when it cannot be.
DirectoryStream OpenDirectoryStream(int dirFd, struct stat* opened);

// Calls take(name, kind) for every entry of the directory open as dirFd
// ("." and ".." never), in the directory's order, and closes dirFd.
// `opened` gets the directory's stat taken before the reading, so that a
// change during it shows at the next check (null: none taken, for a
// reading that is not kept). False (errno set) when the directory cannot
// be read.
template <typename Take>
bool ReadDirectoryEntries(int dirFd, struct stat* opened, Take&& take) {
    const DirectoryStream dir = OpenDirectoryStream(dirFd, opened);
    if (dir == nullptr) return false;
    for (;;) {
        errno = 0;
        const struct dirent* entry = ::readdir(dir.get());
        if (entry == nullptr) return errno == 0;
        const std::string_view name(entry->d_name);
        if (name == "." || name == "..") continue;
        take(name, KindOfEntry(dir.get(), *entry));
    }
}
