// Reading a directory's entries on POSIX: the one reader both the walk to a
// name and the held listings use, and the count of its reads that tests
// watch (host/names_testing.h).
#pragma once

#include <dirent.h>
#include <sys/stat.h>

#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>

#include "host/names.h"

// A directory open for reading its entries with getdents64, a batch at a
// time: no stream around it (fdopendir takes a stat and two fcntl calls of
// its own at every listing). Owns the descriptor.
class DirectoryReading {
public:
    // Takes dirFd; the directory's stat is taken into `opened` (unless it is
    // null) before any reading and the read counted. !ok() (errno set, dirFd
    // closed) when it cannot be.
    DirectoryReading(int dirFd, struct stat* opened);
    ~DirectoryReading();
    DirectoryReading(const DirectoryReading&) = delete;
    DirectoryReading& operator=(const DirectoryReading&) = delete;

    bool ok() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    // The next batch's bytes: 0 at the end, -1 (errno set) on a failure.
    long Next();
    const char* Batch() const { return buffer_.get(); }

private:
    static constexpr std::size_t BatchBytes = 32 * 1024;
    int fd_;
    std::unique_ptr<char[]> buffer_;
};

// The kind of an entry read from the directory open as dirFd, by a stat,
// for a file system that does not give it with the entry.
HostEntryKind KindByStat(int dirFd, const char* name);

// The kind of an entry of this type: the entry's own, or where the file
// system does not give one, that of a stat. Inline: it is asked of every
// entry of every listing.
inline HostEntryKind KindOfEntry(int dirFd, unsigned char type, const char* name) {
    switch (type) {
        case DT_REG: return HostEntryKind::File;
        case DT_LNK: return HostEntryKind::Link;
        case DT_DIR: return HostEntryKind::Directory;
        case DT_UNKNOWN: return KindByStat(dirFd, name);
        default: return HostEntryKind::Other;
    }
}

// Calls take(name, kind) for every entry of the directory open as dirFd
// ("." and ".." never), in the directory's order, and closes dirFd.
// `opened` gets the directory's stat taken before the reading, so that a
// change during it shows at the next check (null: none taken, for a
// reading that is not kept). False (errno set) when the
// directory cannot be read. A template: `take` runs once per entry.
template <typename Take>
bool ReadDirectoryEntries(int dirFd, struct stat* opened, Take&& take) {
    DirectoryReading reading(dirFd, opened);
    if (!reading.ok()) return false;
    for (long got; (got = reading.Next()) != 0;) {
        if (got < 0) return false;
        // Each record: d_ino, d_off, d_reclen, d_type, then the name and its
        // NUL; its fields copied out, as the bytes hold no dirent object.
        for (long at = 0; at < got;) {
            const char* record = reading.Batch() + at;
            unsigned short length;
            unsigned char type;
            std::memcpy(&length, record + offsetof(struct dirent64, d_reclen), sizeof length);
            std::memcpy(&type, record + offsetof(struct dirent64, d_type), sizeof type);
            const char* spelled = record + offsetof(struct dirent64, d_name);
            at += length;
            const std::string_view name(spelled);
            if (name == "." || name == "..") continue;
            take(name, KindOfEntry(reading.fd(), type, spelled));
        }
    }
    return true;
}
