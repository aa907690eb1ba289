// Reading a directory's entries on POSIX: the one reader both the walk to a
// name and the held listings use, and the count of its reads that tests
// watch (host/names_testing.h).
#pragma once

#include <dirent.h>
#include <sys/stat.h>

#include <memory>
#include <string_view>

#include "host/names.h"

struct DirectoryCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};
using OpenDirectory = std::unique_ptr<DIR, DirectoryCloser>;

// The directory open as dirFd taken for reading, with its stat taken before
// the reading into `opened` and the read counted; null (errno set, dirFd
// closed) when it cannot be.
OpenDirectory StartReadingDirectory(int dirFd, struct stat* opened);

// The kind of an entry read from `dir` by a stat, for a file system that
// does not give it with the entry.
HostEntryKind KindByStat(DIR* dir, const struct dirent& entry);

// The kind of an entry read from `dir`: the entry's own, or where the file
// system does not give one, that of a stat. Inline: it is asked of every
// entry of every listing.
inline HostEntryKind KindOfEntry(DIR* dir, const struct dirent& entry) {
    switch (entry.d_type) {
        case DT_REG: return HostEntryKind::File;
        case DT_LNK: return HostEntryKind::Link;
        case DT_DIR: return HostEntryKind::Directory;
        case DT_UNKNOWN: return KindByStat(dir, entry);
        default: return HostEntryKind::Other;
    }
}

// Calls take(name, kind) for every entry of the directory open as dirFd
// ("." and ".." never), in the directory's order, and closes dirFd.
// `opened` gets the directory's stat taken before the reading, so that a
// change during it shows at the next check. False (errno set) when the
// directory cannot be read. A template: `take` runs once per entry.
template <typename Take>
bool ReadDirectoryEntries(int dirFd, struct stat* opened, Take&& take) {
    const OpenDirectory dir = StartReadingDirectory(dirFd, opened);
    if (!dir) return false;
    while (const struct dirent* entry = ::readdir(dir.get())) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        take(name, KindOfEntry(dir.get(), *entry));
    }
    return true;
}
