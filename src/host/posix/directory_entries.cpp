// Reading a directory's entries on POSIX with getdents64, the kind of each
// from the entry itself or, where the file system does not give it, from a
// stat.
#include "host/posix/directory_entries.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "host/names_testing.h"

namespace {

int listingReads = 0;

HostEntryKind KindOf(mode_t mode) {
    if (S_ISREG(mode)) return HostEntryKind::File;
    if (S_ISLNK(mode)) return HostEntryKind::Link;
    if (S_ISDIR(mode)) return HostEntryKind::Directory;
    return HostEntryKind::Other;
}

}  // namespace

DirectoryReading::DirectoryReading(int dirFd, struct stat* opened) : fd_(dirFd) {
    if (fd_ < 0) return;
    if (opened != nullptr && ::fstat(fd_, opened) != 0) {
        const int saved = errno;
        ::close(fd_);
        fd_ = -1;
        errno = saved;
        return;
    }
    buffer_ = std::make_unique_for_overwrite<char[]>(BatchBytes);
    ++listingReads;
}

DirectoryReading::~DirectoryReading() {
    if (fd_ >= 0) {
        const int saved = errno;   // a failed read's errno outlives the close
        ::close(fd_);
        errno = saved;
    }
}

long DirectoryReading::Next() {
    ssize_t got;
    do {
        got = ::getdents64(fd_, buffer_.get(), BatchBytes);
    } while (got < 0 && errno == EINTR);
    return static_cast<long>(got);
}

HostEntryKind KindByStat(int dirFd, const char* name) {
    struct stat st;
    if (::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return HostEntryKind::Other;
    return KindOf(st.st_mode);
}

int HostListingReads() { return listingReads; }
