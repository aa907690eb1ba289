// The program's files on the host: handle numbers over owned descriptors,
// opens, reads, writes, lengths, closes, and deletion by pattern.
#include "system/host_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>
#include <vector>

#include "system/error_numbers.h"
#include "system/host_names.h"

namespace {

// Owns one file descriptor and closes it when dropped.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        if (this != &other) {
            Reset();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd() { Reset(); }

    int Get() const { return fd_; }
    void Reset() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
};

struct OpenFile {
    UniqueFd fd;
    FileAccess access = FileAccess::Read;
    std::string hostPath;   // for mapping errno of later calls
    // Where a handle that was emptied and since only written at its
    // position ends (so its position is its end), -1 otherwise.
    std::int64_t writtenEnd = -1;
};

// Slot i holds handle i + 1; a closed slot has no descriptor.
std::vector<OpenFile> openFiles;

OpenFile* Lookup(FileHandle handle) {
    if (handle < 1 || static_cast<std::size_t>(handle) > openFiles.size()) return nullptr;
    OpenFile& file = openFiles[static_cast<std::size_t>(handle) - 1];
    return file.fd.Get() >= 0 ? &file : nullptr;
}

FileHandle Adopt(UniqueFd fd, FileAccess access, std::string hostPath) {
    std::size_t slot = 0;
    while (slot < openFiles.size() && openFiles[slot].fd.Get() >= 0) ++slot;
    if (slot == openFiles.size()) openFiles.emplace_back();
    openFiles[slot] = OpenFile{std::move(fd), access, std::move(hostPath)};
    return static_cast<FileHandle>(slot + 1);
}

int OpenFlags(FileAccess access) {
    switch (access) {
        case FileAccess::Read: return O_RDONLY;
        case FileAccess::Write: return O_WRONLY;
        case FileAccess::ReadWrite: return O_RDWR;
    }
    return O_RDONLY;
}

// Opens without waiting for the other end of a FIFO, which could hold the
// run for ever (a FIFO nobody reads fails with ENXIO); the descriptor then
// blocks again for its reads and writes. Only a lease being broken (another
// program's oplock) is waited for, as a plain open does.
int OpenRetrying(const char* path, int flags, mode_t mode = 0) {
    int fd;
    do {
        fd = ::open(path, flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, mode);
        if (fd < 0 && errno == EWOULDBLOCK) fd = ::open(path, flags | O_CLOEXEC | O_NOCTTY, mode);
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

bool IsDirectory(int fd) {
    struct stat st;
    return ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
}

// Writes through `put` (write or pwrite at an advancing offset), retrying
// EINTR; a short write gets one more attempt at the rest before it counts
// as a full disk.
template <typename Put>
int WriteAll(const OpenFile& file, const void* data, std::size_t size, Put put) {
    const char* p = static_cast<const char*>(data);
    std::size_t done = 0;
    int shortWrites = 0;
    while (done < size) {
        const ssize_t n = put(p + done, size - done, done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return PlatformErrorNumber(errno, file.hostPath);
        }
        done += static_cast<std::size_t>(n);
        if (done < size && ++shortWrites > 1) return ErrDiskFull;
    }
    return ErrNone;
}

template <typename Get>
ReadOutcome ReadAll(const OpenFile& file, void* buffer, std::size_t size, Get get) {
    ReadOutcome outcome;
    char* p = static_cast<char*>(buffer);
    while (outcome.count < size) {
        const ssize_t n = get(p + outcome.count, size - outcome.count, outcome.count);
        if (n < 0) {
            if (errno == EINTR) continue;
            outcome.error = PlatformErrorNumber(errno, file.hostPath);
            return outcome;
        }
        if (n == 0) break;
        outcome.count += static_cast<std::size_t>(n);
    }
    return outcome;
}

}  // namespace

OpenOutcome OpenExistingFile(std::string_view dosName, FileAccess access) {
    OpenOutcome outcome;
    MappedName mapped = MapDosName(dosName);
    if (mapped.error != 0) {
        outcome.error = mapped.error;
        return outcome;
    }
    UniqueFd fd(OpenRetrying(mapped.hostPath.c_str(), OpenFlags(access)));
    if (fd.Get() < 0) {
        outcome.error = PlatformErrorNumber(errno, mapped.hostPath);
        return outcome;
    }
    if (IsDirectory(fd.Get())) {
        outcome.error = ErrAccessDenied;
        return outcome;
    }
    outcome.handle = Adopt(std::move(fd), access, std::move(mapped.hostPath));
    return outcome;
}

OpenOutcome CreateOrEmptyFile(std::string_view dosName) {
    OpenOutcome outcome;
    MappedName mapped = MapDosName(dosName);
    if (mapped.error != 0) {
        outcome.error = mapped.error;
        return outcome;
    }
    // A new file is created exclusively, which tells without a look first
    // that it is new; any existing entry (a link too) is then emptied.
    UniqueFd fd(OpenRetrying(mapped.hostPath.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666));
    const bool created = fd.Get() >= 0;
    if (!created && errno == EEXIST) {
        fd = UniqueFd(OpenRetrying(mapped.hostPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666));
    }
    if (fd.Get() < 0) {
        outcome.error = PlatformErrorNumber(errno, mapped.hostPath);
        return outcome;
    }
    if (created) NoteEntryCreated(mapped.hostPath, true);
    outcome.handle = Adopt(std::move(fd), FileAccess::Write, std::move(mapped.hostPath));
    openFiles[static_cast<std::size_t>(outcome.handle) - 1].writtenEnd = 0;
    return outcome;
}

int CreateEmptyFile(std::string_view dosName) {
    MappedName mapped = MapDosName(dosName);
    if (mapped.error != 0) return mapped.error;
    UniqueFd fd(OpenRetrying(mapped.hostPath.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666));
    if (fd.Get() < 0) {
        if (errno == EEXIST) return ErrNone;
        return PlatformErrorNumber(errno, mapped.hostPath);
    }
    NoteEntryCreated(mapped.hostPath, true);
    return ErrNone;
}

ReadOutcome ReadFile(FileHandle handle, void* buffer, std::size_t size) {
    OpenFile* file = Lookup(handle);
    if (file == nullptr) return ReadOutcome{0, ErrBadFileNumber};
    if (file->access == FileAccess::Write) return ReadOutcome{0, ErrAccessDenied};
    file->writtenEnd = -1;
    const int fd = file->fd.Get();
    return ReadAll(*file, buffer, size,
                   [fd](void* p, std::size_t n, std::size_t) { return ::read(fd, p, n); });
}

ReadOutcome ReadFileAt(FileHandle handle, std::int64_t position, void* buffer, std::size_t size) {
    const OpenFile* file = Lookup(handle);
    if (file == nullptr) return ReadOutcome{0, ErrBadFileNumber};
    if (file->access == FileAccess::Write) return ReadOutcome{0, ErrAccessDenied};
    const int fd = file->fd.Get();
    return ReadAll(*file, buffer, size, [fd, position](void* p, std::size_t n, std::size_t done) {
        return ::pread(fd, p, n, static_cast<off_t>(position + static_cast<std::int64_t>(done)));
    });
}

int WriteFile(FileHandle handle, const void* data, std::size_t size) {
    OpenFile* file = Lookup(handle);
    if (file == nullptr) return ErrBadFileNumber;
    if (file->access == FileAccess::Read) return ErrAccessDenied;
    const int fd = file->fd.Get();
    const int error = WriteAll(*file, data, size,
                               [fd](const void* p, std::size_t n, std::size_t) { return ::write(fd, p, n); });
    if (error != ErrNone) {
        file->writtenEnd = -1;
    } else if (file->writtenEnd >= 0) {
        file->writtenEnd += static_cast<std::int64_t>(size);
    }
    return error;
}

int WriteFileAt(FileHandle handle, std::int64_t position, const void* data, std::size_t size) {
    OpenFile* file = Lookup(handle);
    if (file == nullptr) return ErrBadFileNumber;
    if (file->access == FileAccess::Read) return ErrAccessDenied;
    file->writtenEnd = -1;
    const int fd = file->fd.Get();
    return WriteAll(*file, data, size, [fd, position](const void* p, std::size_t n, std::size_t done) {
        return ::pwrite(fd, p, n, static_cast<off_t>(position + static_cast<std::int64_t>(done)));
    });
}

LengthOutcome FileLength(FileHandle handle) {
    const OpenFile* file = Lookup(handle);
    if (file == nullptr) return LengthOutcome{0, ErrBadFileNumber};
    struct stat st;
    if (::fstat(file->fd.Get(), &st) != 0) return LengthOutcome{0, PlatformErrorNumber(errno, file->hostPath)};
    return LengthOutcome{static_cast<std::int64_t>(st.st_size), ErrNone};
}

bool IsOpenHandle(FileHandle handle) { return Lookup(handle) != nullptr; }

void TruncateAtPosition(FileHandle handle) {
    const OpenFile* file = Lookup(handle);
    if (file == nullptr) return;
    // A list written from empty ends at its position: nothing to cut, and
    // no look at the file (a cut would cost a file-system transaction).
    if (file->writtenEnd >= 0) return;
    const off_t position = ::lseek(file->fd.Get(), 0, SEEK_CUR);
    if (position < 0) return;
    struct stat st;
    if (::fstat(file->fd.Get(), &st) == 0 && st.st_size == position) return;
    (void)::ftruncate(file->fd.Get(), position);
}

void CloseFile(FileHandle handle) {
    if (Lookup(handle) == nullptr) return;
    openFiles[static_cast<std::size_t>(handle) - 1] = OpenFile{};
}

void CloseAllFiles() { openFiles.clear(); }

int DeleteMatchingFiles(std::string_view dosPattern, bool stopAtRefusal) {
    MappedPattern mapped = MapDosPattern(dosPattern);
    if (mapped.error != 0) return mapped.error;
    // The matches are taken first: deleting changes the listing.
    std::vector<DirectoryEntry> matches;
    if (!MatchingEntries(mapped.hostDir, mapped.pattern, &matches)) {
        return errno == ENOENT ? ErrPathNotFound : PlatformErrorNumber(errno, mapped.hostDir);
    }
    std::erase_if(matches, [](const DirectoryEntry& entry) { return !entry.regularOrLink; });
    if (matches.empty()) return ErrFileNotFound;
    std::string dirPrefix = mapped.hostDir;
    if (dirPrefix.back() != '/') dirPrefix += '/';
    // Several files are looked at and deleted through the open directory,
    // so that each costs the host one name to look up rather than a path.
    UniqueFd dir;
    if (matches.size() > 1) dir = UniqueFd(::open(mapped.hostDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const int at = dir.Get() >= 0 ? dir.Get() : AT_FDCWD;
    int refusal = ErrNone;
    bool deleted = false;
    for (const DirectoryEntry& entry : matches) {
        const std::string hostPath = at == AT_FDCWD ? dirPrefix + entry.name : std::string();
        const char* name = at == AT_FDCWD ? hostPath.c_str() : entry.name.c_str();
        int error = ErrNone;
        // A regular file the running user may not write is read-only, and
        // a read-only file is never deleted. A link is removed itself: not
        // followed, it is always writable. The entry is looked at only when
        // refused: it may have gone or stopped being a file meanwhile.
        if (::faccessat(at, name, W_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) != 0) {
            const int refused = errno;
            struct stat st;
            if (::fstatat(at, name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;   // gone meanwhile
            if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) continue;         // no longer a file
            error = refused == EACCES ? ErrAccessDenied : PlatformErrorNumber(refused, dirPrefix + entry.name);
        } else if (::unlinkat(at, name, 0) != 0) {
            if (errno == ENOENT || errno == EISDIR) continue;   // gone, or no longer a file
            error = PlatformErrorNumber(errno, dirPrefix + entry.name);
        } else {
            NoteEntryRemoved(mapped.hostDir, entry.name);
            deleted = true;
        }
        if (error != ErrNone) {
            if (stopAtRefusal) return error;
            if (refusal == ErrNone) refusal = error;
        }
    }
    if (refusal != ErrNone) return refusal;
    return deleted ? ErrNone : ErrFileNotFound;
}
