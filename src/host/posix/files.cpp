// The host's files on POSIX: descriptors opened by name (relative to the
// directory the names back end holds, when a name gives one), reads and
// writes that retry EINTR, lengths, cuts and deletion. Its own creates and
// deletes are told to the held directory's listing.
#include "host/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "host/error_numbers.h"
#include "host/posix/directory_cache.h"
#include "host/posix/error_numbers.h"
#include "host/short_write.h"

namespace {

int Fd(const HostFile& file) { return static_cast<int>(file.Native()); }

// Where a name is handed to the *at calls.
struct At {
    int dir;
    const char* name;
};

// In the held directory the caller has found already (or none).
At AtIn(const HeldDirectory* dir, const HostName& name) {
    if (dir != nullptr) return At{dir->Descriptor(), name.leaf.c_str()};
    return At{AT_FDCWD, name.path.c_str()};
}

At AtOf(const HostName& name) { return AtIn(HeldDirectoryOf(name.directory), name); }

int OpenFlags(HostAccess access) {
    switch (access) {
        case HostAccess::Read: return O_RDONLY;
        case HostAccess::Write: return O_WRONLY;
        case HostAccess::ReadWrite: return O_RDWR;
    }
    return O_RDONLY;
}

// Opens without waiting for the other end of a FIFO, which could hold the
// run for ever (a FIFO nobody reads fails with ENXIO); the descriptor then
// blocks again for its reads and writes. Only a lease being broken (another
// program's oplock) is waited for, as a plain open does.
int OpenRetrying(const HostName& name, int flags, mode_t mode = 0) {
    const At at = AtOf(name);
    int fd;
    do {
        fd = ::openat(at.dir, at.name, flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, mode);
        if (fd < 0 && errno == EWOULDBLOCK) fd = ::openat(at.dir, at.name, flags | O_CLOEXEC | O_NOCTTY, mode);
    } while (fd < 0 && errno == EINTR);
    // A file just created exclusively is a regular file, which O_NONBLOCK
    // does not affect: it keeps the flag and saves two calls per list.
    const bool createdRegular = (flags & (O_CREAT | O_EXCL)) == (O_CREAT | O_EXCL);
    if (fd >= 0 && !createdRegular) {
        const int status = ::fcntl(fd, F_GETFL);
        if (status != -1) (void)::fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
    }
    return fd;
}

int Mapped(const HostName& name) { return PlatformErrorNumber(errno, name.path); }

// The entry itself is a symbolic link. Keeps errno.
bool IsLink(const HostName& name) {
    const int saved = errno;
    const At at = AtOf(name);
    struct stat st;
    const bool link = ::fstatat(at.dir, at.name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
    errno = saved;
    return link;
}

bool IsDirectory(int fd) {
    struct stat st;
    return ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
}

// One host write, retried while a signal cuts it short before any byte.
template <typename Write>
HostTransfer Written(Write write) {
    for (;;) {
        const ssize_t n = write();
        if (n >= 0) return HostTransfer{static_cast<std::size_t>(n), ErrNone};
        if (errno != EINTR) return HostTransfer{0, PlatformErrorNumber(errno, {})};
    }
}

template <typename Get>
HostTransfer ReadAll(void* buffer, std::size_t size, Get get) {
    HostTransfer outcome;
    char* p = static_cast<char*>(buffer);
    while (outcome.count < size) {
        const ssize_t n = get(p + outcome.count, size - outcome.count, outcome.count);
        if (n < 0) {
            if (errno == EINTR) continue;
            outcome.error = PlatformErrorNumber(errno, {});
            return outcome;
        }
        if (n == 0) break;
        outcome.count += static_cast<std::size_t>(n);
    }
    return outcome;
}

}  // namespace

void HostFile::Close() {
    if (native_ >= 0) ::close(static_cast<int>(native_));
    native_ = -1;
}

int HostOpenExisting(const HostName& name, HostAccess access, HostFile* file) {
    HostFile opened(OpenRetrying(name, OpenFlags(access)));
    if (!opened.IsOpen()) return Mapped(name);
    if (IsDirectory(Fd(opened))) return ErrAccessDenied;
    *file = std::move(opened);
    return ErrNone;
}

int HostCreateOrEmpty(const HostName& name, HostFile* file) {
    // A new file is created exclusively, which tells without a look first
    // that it is new; an existing file is then emptied. A link there (put
    // there by someone else after the purge) is never followed: emptying
    // its target would overwrite a file outside the list directory.
    HostFile opened(OpenRetrying(name, O_WRONLY | O_CREAT | O_EXCL, 0666));
    const bool created = opened.IsOpen();
    if (!created && errno == EEXIST) {
        opened = HostFile(OpenRetrying(name, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, 0666));
        if (!opened.IsOpen() && errno == ELOOP && IsLink(name)) return ErrAccessDenied;
    }
    if (!opened.IsOpen()) return Mapped(name);
    if (created) NoteOwnCreate(name);
    *file = std::move(opened);
    return ErrNone;
}

int HostCreateExclusive(const HostName& name) {
    HostFile created(OpenRetrying(name, O_WRONLY | O_CREAT | O_EXCL, 0666));
    if (!created.IsOpen()) return errno == EEXIST ? ErrNone : Mapped(name);
    NoteOwnCreate(name);
    return ErrNone;
}

HostTransfer HostRead(HostFile& file, void* buffer, std::size_t size) {
    const int fd = Fd(file);
    return ReadAll(buffer, size, [fd](void* p, std::size_t n, std::size_t) { return ::read(fd, p, n); });
}

HostTransfer HostReadAt(HostFile& file, std::int64_t position, void* buffer, std::size_t size) {
    const int fd = Fd(file);
    return ReadAll(buffer, size, [fd, position](void* p, std::size_t n, std::size_t done) {
        return ::pread(fd, p, n, static_cast<off_t>(position + static_cast<std::int64_t>(done)));
    });
}

int HostWrite(HostFile& file, const void* data, std::size_t size) {
    const int fd = Fd(file);
    return WriteEveryByte(data, size, [fd](const char* p, std::size_t n, std::size_t) {
        return Written([&] { return ::write(fd, p, n); });
    });
}

int HostWriteAt(HostFile& file, std::int64_t position, const void* data, std::size_t size) {
    const int fd = Fd(file);
    return WriteEveryByte(data, size, [fd, position](const char* p, std::size_t n, std::size_t done) {
        const off_t at = static_cast<off_t>(position + static_cast<std::int64_t>(done));
        return Written([&] { return ::pwrite(fd, p, n, at); });
    });
}

int HostLength(HostFile& file, std::int64_t* length) {
    struct stat st;
    if (::fstat(Fd(file), &st) != 0) return PlatformErrorNumber(errno, {});
    *length = static_cast<std::int64_t>(st.st_size);
    return ErrNone;
}

void HostTruncateAtPosition(HostFile& file) {
    const int fd = Fd(file);
    const off_t position = ::lseek(fd, 0, SEEK_CUR);
    if (position < 0) return;
    struct stat st;
    if (::fstat(fd, &st) == 0 && st.st_size == position) return;
    // Failures are ignored; glibc's fortified header will not take a (void)
    // cast for that.
    if (::ftruncate(fd, position) != 0) return;
}

int HostMayWrite(const HostName& name) {
    const At at = AtOf(name);
    // A link is not followed: it is always writable.
    if (::faccessat(at.dir, at.name, W_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) == 0) return ErrNone;
    const int refused = errno;
    // The entry is looked at only when refused: it may have gone or stopped
    // being a file meanwhile.
    struct stat st;
    if (::fstatat(at.dir, at.name, &st, AT_SYMLINK_NOFOLLOW) != 0) return ErrFileNotFound;
    if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) return ErrFileNotFound;
    return refused == EACCES ? ErrAccessDenied : PlatformErrorNumber(refused, name.path);
}

int HostDelete(const HostName& name) {
    // The held directory found once, for the call and for its listing.
    HeldDirectory* dir = HeldDirectoryOf(name.directory);
    const At at = AtIn(dir, name);
    if (::unlinkat(at.dir, at.name, 0) != 0) {
        if (errno == ENOENT || errno == EISDIR) return ErrFileNotFound;   // gone, or no longer a file
        return Mapped(name);
    }
    if (dir != nullptr) dir->NoteRemoved(name.leaf, name.place);
    return ErrNone;
}

int HostReplace(const HostName& from, const HostName& to) {
    HeldDirectory* dir = HeldDirectoryOf(from.directory);
    const At source = AtIn(dir, from);
    const At target = AtIn(HeldDirectoryOf(to.directory), to);
    if (::renameat(source.dir, source.name, target.dir, target.name) != 0) {
        if (errno == ENOENT) return ErrFileNotFound;
        if (errno == EISDIR || errno == ENOTEMPTY || errno == EEXIST) return ErrAccessDenied;
        return Mapped(to);
    }
    // The listing as after a removal of `from` and a create of `to`.
    if (dir != nullptr) {
        dir->NoteRemoved(from.leaf, from.place);
        dir->NoteCreated(to.leaf);
    }
    return ErrNone;
}

int HostEntryKindOf(const HostName& name, HostEntryKind* kind) {
    const At at = AtOf(name);
    struct stat st;
    if (::fstatat(at.dir, at.name, &st, 0) != 0) return Mapped(name);   // a dangling link too
    *kind = S_ISREG(st.st_mode) ? HostEntryKind::File : S_ISDIR(st.st_mode) ? HostEntryKind::Directory
                                                                            : HostEntryKind::Other;
    return ErrNone;
}

int HostMayWriteDirectory(const HostName& directory) {
    if (::faccessat(AT_FDCWD, directory.path.c_str(), W_OK | X_OK, AT_EACCESS) == 0) return ErrNone;
    if (errno == ENOENT) return ErrPathNotFound;
    return Mapped(directory);
}

int HostCreateRefusal(const HostName& name) {
    const At at = AtOf(name);
    struct stat st;
    if (::fstatat(at.dir, at.name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT) return Mapped(name);
        // Nothing there: the exclusive create needs to add to the directory.
        // In a held directory the leaf's parent is that directory itself.
        std::string parent = ".";
        if (at.dir == AT_FDCWD) {
            const std::size_t slash = name.path.rfind('/');
            if (slash != std::string::npos) parent = slash == 0 ? "/" : name.path.substr(0, slash);
        }
        if (::faccessat(at.dir, parent.c_str(), W_OK | X_OK, AT_EACCESS) == 0) return ErrNone;
        return errno == ENOENT ? ErrPathNotFound : Mapped(name);
    }
    // An entry there: the create finds it and opens it to empty it, which
    // refuses a link (never followed) and a directory.
    if (S_ISLNK(st.st_mode) || S_ISDIR(st.st_mode)) return ErrAccessDenied;
    if (::faccessat(at.dir, at.name, W_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) != 0) return Mapped(name);
    if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) return PlatformErrorNumber(ENXIO, name.path);
    return ErrNone;
}
