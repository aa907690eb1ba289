// Reading a directory's entries on POSIX with readdir, the kind of each from
// the entry itself or, where the file system does not give it, from a stat.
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

OpenDirectory StartReadingDirectory(int dirFd, struct stat* opened) {
    OpenDirectory dir(::fdopendir(dirFd));
    if (!dir) {
        const int saved = errno;
        ::close(dirFd);
        errno = saved;
        return nullptr;
    }
    if (::fstat(::dirfd(dir.get()), opened) != 0) {
        const int saved = errno;
        dir.reset();
        errno = saved;
        return nullptr;
    }
    ++listingReads;
    return dir;
}

HostEntryKind KindByStat(DIR* dir, const struct dirent& entry) {
    struct stat st;
    if (::fstatat(::dirfd(dir), entry.d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) return HostEntryKind::Other;
    return KindOf(st.st_mode);
}

int HostListingReads() { return listingReads; }
