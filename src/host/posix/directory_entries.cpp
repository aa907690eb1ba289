// Reading a directory's entries on POSIX with readdir, the kind of each from
// the entry itself or, where the file system does not give it, from a stat.
#include "host/posix/directory_entries.h"

#include <dirent.h>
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

HostEntryKind KindOf(int dirFd, const struct dirent& entry) {
    switch (entry.d_type) {
        case DT_REG: return HostEntryKind::File;
        case DT_LNK: return HostEntryKind::Link;
        case DT_DIR: return HostEntryKind::Directory;
        case DT_UNKNOWN: break;
        default: return HostEntryKind::Other;
    }
    struct stat st;
    if (::fstatat(dirFd, entry.d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) return HostEntryKind::Other;
    return KindOf(st.st_mode);
}

}  // namespace

bool ReadDirectoryEntries(int dirFd, struct stat* opened,
                          const std::function<void(std::string_view name, HostEntryKind kind)>& take) {
    DIR* dir = ::fdopendir(dirFd);
    if (dir == nullptr) {
        const int saved = errno;
        ::close(dirFd);
        errno = saved;
        return false;
    }
    if (::fstat(::dirfd(dir), opened) != 0) {
        const int saved = errno;
        ::closedir(dir);
        errno = saved;
        return false;
    }
    ++listingReads;
    while (const struct dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        take(name, KindOf(::dirfd(dir), *entry));
    }
    ::closedir(dir);
    return true;
}

int HostListingReads() { return listingReads; }
