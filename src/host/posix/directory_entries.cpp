// Reading a directory's entries on POSIX with a directory stream, the kind
// of each from the entry itself or, where the file system does not give
// it, from a stat.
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

void DirectoryCloser::operator()(DIR* dir) const {
    const int saved = errno;   // a failed read's errno outlives the close
    ::closedir(dir);
    errno = saved;
}

DirectoryStream OpenDirectoryStream(int dirFd, struct stat* opened) {
    if (dirFd < 0) return nullptr;
    DIR* dir = opened == nullptr || ::fstat(dirFd, opened) == 0 ? ::fdopendir(dirFd) : nullptr;
    if (dir == nullptr) {
        const int saved = errno;
        ::close(dirFd);
        errno = saved;
        return nullptr;
    }
    ++listingReads;
    return DirectoryStream(dir);
}

HostEntryKind KindOfEntry(DIR* dir, const struct dirent& entry) {
    switch (entry.d_type) {
        case DT_REG: return HostEntryKind::File;
        case DT_LNK: return HostEntryKind::Link;
        case DT_DIR: return HostEntryKind::Directory;
        case DT_UNKNOWN: break;
        default: return HostEntryKind::Other;
    }
    struct stat st;
    if (::fstatat(::dirfd(dir), entry.d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) return HostEntryKind::Other;
    return KindOf(st.st_mode);
}

int HostListingReads() { return listingReads; }
