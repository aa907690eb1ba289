// DOS names on POSIX: each component found ignoring ASCII case, the exact
// spelling winning. The directories of the last few names are held open,
// each with its listing folded by case, so that a run's many lists in one
// directory cost no walk of their path and no read of the directory each.
// A listing is read again when the directory's times moved, and at its next
// use when it was read so soon after a change that a further change could
// carry the same times; the program's own creates and deletes keep it
// current. Times, not change reports: a directory on a network file system
// is seen as a local one, whoever changes it. A component with bytes from
// 80h up that no entry holds exactly is also found in its UTF-8 spelling
// (cp437_names.h), for sites copied from DOS to UTF-8 file systems.
#include "host/names.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <time.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "host/cp437.h"
#include "host/cp437_names.h"
#include "host/error_numbers.h"
#include "host/files.h"
#include "host/names_testing.h"
#include "host/posix/error_numbers.h"

namespace {

char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string Folded(std::string_view name) {
    std::string out(name);
    for (char& c : out) c = FoldAscii(c);
    return out;
}

// A directory as a handle: closed when dropped.
class DirectoryFd {
public:
    DirectoryFd() = default;
    explicit DirectoryFd(int fd) : fd_(fd) {}
    DirectoryFd(DirectoryFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    DirectoryFd& operator=(DirectoryFd&& other) noexcept {
        if (this != &other) {
            if (fd_ >= 0) ::close(fd_);
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    DirectoryFd(const DirectoryFd&) = delete;
    DirectoryFd& operator=(const DirectoryFd&) = delete;
    ~DirectoryFd() {
        if (fd_ >= 0) ::close(fd_);
    }
    int Get() const { return fd_; }

private:
    int fd_ = -1;
};

struct Entry {
    std::string name;
    HostEntryKind kind = HostEntryKind::Other;
    std::uint64_t order = 0;   // the directory's order: as read, then as created
};

// A directory held open: the DOS directory part it was reached by, where
// that led on the host, and its listing once a name in it needed one.
struct Held {
    DosStart start = DosStart::CurrentDirectory;
    std::string root;
    std::vector<std::string> components;

    std::string hostPath;
    DirectoryFd fd;
    dev_t device = 0;
    ino_t inode = 0;
    struct stat seen {};   // the directory as the last check found it
    std::uint64_t lastUse = 0;

    bool listed = false;
    // The times the listing is true for: those it was read with, or those
    // after the program's own last change.
    struct timespec modified {};
    struct timespec changed {};
    // Read so soon after the directory changed that a further change could
    // carry the same times: read again at its next use.
    bool recent = false;
    std::unordered_multimap<std::string, Entry> entries;   // keyed by folded name
    std::uint64_t nextOrder = 0;
};

// A few directories: a run names three (its own, the list directory, MWORK).
constexpr std::size_t MaxHeld = 4;
std::vector<Held> held;
std::uint64_t useClock = 0;
int listingReads = 0;

// File times may be as coarse as a clock tick, or a second or two on some
// file systems: a directory changed this close to a read of it could change
// again unseen.
constexpr time_t CoarseTimeMargin = 2;

bool SameTime(const struct timespec& a, const struct timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool NotBefore(const struct timespec& time, const struct timespec& since) {
    return time.tv_sec > since.tv_sec || (time.tv_sec == since.tv_sec && time.tv_nsec >= since.tv_nsec);
}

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

// Reads every entry of the directory open as dirFd, calling take(name, kind)
// for each; `opened` gets the directory's stat taken before the reading, so
// that a change during it shows at the next check. False (errno set) when
// the directory cannot be read.
template <typename Take>
bool ReadEntries(int dirFd, struct stat* opened, Take take) {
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

void Append(std::string& path, std::string_view component) {
    if (path.empty() || path.back() != '/') path += '/';
    path += component;
}

// The listing of a held directory, read again when it is not current.
bool ReadListing(Held& dir) {
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
    now.tv_sec -= CoarseTimeMargin;
    const int listFd = ::openat(dir.fd.Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listFd < 0) return false;
    dir.entries.clear();
    dir.nextOrder = 0;
    struct stat st;
    const bool read = ReadEntries(listFd, &st, [&](std::string_view name, HostEntryKind kind) {
        dir.entries.emplace(Folded(name), Entry{std::string(name), kind, dir.nextOrder++});
    });
    dir.listed = read;
    if (!read) return false;
    dir.modified = st.st_mtim;
    dir.changed = st.st_ctim;
    dir.recent = NotBefore(st.st_mtim, now) || NotBefore(st.st_ctim, now);
    return true;
}

bool ListingCurrent(const Held& dir) {
    return dir.listed && !dir.recent && SameTime(dir.modified, dir.seen.st_mtim) &&
           SameTime(dir.changed, dir.seen.st_ctim);
}

bool EnsureListing(Held& dir) { return ListingCurrent(dir) || ReadListing(dir); }

// The entry a component names: the exact name, else the first in byte order
// equal to it ignoring ASCII case; null when none.
const Entry* FindBest(const Held& dir, std::string_view name) {
    auto [at, end] = dir.entries.equal_range(Folded(name));
    const Entry* best = nullptr;
    for (; at != end; ++at) {
        const Entry& entry = at->second;
        if (entry.name == name) return &entry;
        if (best == nullptr || entry.name < best->name) best = &entry;
    }
    return best;
}

// A component with bytes from 80h up that no entry holds exactly: the entry
// of its UTF-8 spelling, else the first in byte order that is it ignoring
// letter case in either spelling; null when none.
const Entry* FindOtherSpelling(const Held& dir, std::string_view name) {
    const std::string utf8 = Cp437AsUtf8(name);
    auto [at, end] = dir.entries.equal_range(Folded(utf8));
    for (; at != end; ++at) {
        if (at->second.name == utf8) return &at->second;
    }
    const FoldedCp437Name folded = FoldCp437Name(name);
    const Entry* best = nullptr;
    for (const auto& [key, entry] : dir.entries) {
        if (SameNameIgnoringCase(folded, entry.name) && (best == nullptr || entry.name < best->name)) best = &entry;
    }
    return best;
}

// The entry a component names; an ASCII component never goes past FindBest.
const Entry* FindEntry(const Held& dir, std::string_view name) {
    const Entry* best = FindBest(dir, name);
    if ((best != nullptr && best->name == name) || !HoldsHighBytes(name)) return best;
    return FindOtherSpelling(dir, name);
}

// StepUncached for a component with bytes from 80h up whose exact name does
// not exist, by the rule of FindOtherSpelling.
bool StepOtherSpelling(std::string& path, std::string_view component) {
    std::string spelled = path;
    Append(spelled, Cp437AsUtf8(component));
    struct stat st;
    if (::lstat(spelled.c_str(), &st) == 0) {
        path = std::move(spelled);
        return true;
    }
    const int dirFd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    std::string best;
    bool found = false;
    if (dirFd >= 0) {
        const FoldedCp437Name folded = FoldCp437Name(component);
        struct stat opened;
        ReadEntries(dirFd, &opened, [&](std::string_view name, HostEntryKind) {
            if (SameNameIgnoringCase(folded, name) && (!found || name < best)) {
                best = std::string(name);
                found = true;
            }
        });
    }
    Append(path, found ? std::string_view(best) : component);
    return found;
}

// One component below `path` without a held listing: the exact name when it
// exists, else the first entry equal to it ignoring case in byte order.
// False when neither exists, and nothing below it can.
bool StepUncached(std::string& path, std::string_view component) {
    std::string exact = path;
    Append(exact, component);
    struct stat st;
    if (::lstat(exact.c_str(), &st) == 0) {
        path = std::move(exact);
        return true;
    }
    if (errno != ENOENT) {   // below a file, say: nothing is looked up
        path = std::move(exact);
        return false;
    }
    if (HoldsHighBytes(component)) return StepOtherSpelling(path, component);
    const int dirFd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    std::string best;
    bool found = false;
    if (dirFd >= 0) {
        const std::string folded = Folded(component);
        struct stat opened;
        ReadEntries(dirFd, &opened, [&](std::string_view name, HostEntryKind) {
            if (name.size() == folded.size() && Folded(name) == folded && (!found || name < best)) {
                best = std::string(name);
                found = true;
            }
        });
    }
    Append(path, found ? std::string_view(best) : component);
    return found;
}

// The host directory a name's components start from.
std::string BaseOf(const DosName& name) {
    switch (name.start) {
        case DosStart::Drive: {
            std::string_view base = *name.driveRoot;
            while (base.size() > 1 && base.back() == '/') base.remove_suffix(1);
            return std::string(base);
        }
        case DosStart::Root: return "/";
        case DosStart::CurrentDirectory: break;
    }
    return ".";
}

// Resolves components [0, count) below the name's start, uncached. False
// when one of them does not exist.
bool Walk(const DosName& name, std::size_t count, std::string* path) {
    *path = BaseOf(name);
    bool searching = true;
    for (std::size_t i = 0; i < count; ++i) {
        const std::string& component = name.components[i];
        if (!searching || component == "." || component == "..") {
            Append(*path, component);
        } else {
            searching = StepUncached(*path, component);
        }
    }
    return searching;
}

bool SameDirectoryPart(const Held& dir, const DosName& name, std::size_t count) {
    if (dir.start != name.start || dir.components.size() != count) return false;
    if (name.start == DosStart::Drive && dir.root != *name.driveRoot) return false;
    return std::equal(dir.components.begin(), dir.components.end(), name.components.begin());
}

// The held directory that components [0, count) of the name lead to,
// checked by one stat of its path: the same directory as held (else the
// way is resolved again). Null when the directory cannot be held.
Held* HeldDirectory(const DosName& name, std::size_t count) {
    for (auto at = held.begin(); at != held.end(); ++at) {
        if (!SameDirectoryPart(*at, name, count)) continue;
        struct stat st;
        if (::stat(at->hostPath.c_str(), &st) == 0 && st.st_dev == at->device && st.st_ino == at->inode) {
            at->seen = st;
            at->lastUse = ++useClock;
            return &*at;
        }
        held.erase(at);   // moved, replaced or gone: found again from the start
        break;
    }
    Held dir;
    if (!Walk(name, count, &dir.hostPath)) return nullptr;
    dir.fd = DirectoryFd(::open(dir.hostPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.fd.Get() < 0 || ::fstat(dir.fd.Get(), &dir.seen) != 0) return nullptr;
    dir.device = dir.seen.st_dev;
    dir.inode = dir.seen.st_ino;
    dir.start = name.start;
    if (name.start == DosStart::Drive) dir.root = *name.driveRoot;
    dir.components.assign(name.components.begin(), name.components.begin() + static_cast<std::ptrdiff_t>(count));
    dir.lastUse = ++useClock;
    if (held.size() >= MaxHeld) {
        held.erase(std::min_element(held.begin(), held.end(),
                                    [](const Held& a, const Held& b) { return a.lastUse < b.lastUse; }));
    }
    held.push_back(std::move(dir));
    return &held.back();
}

Held* HeldByFd(int fd) {
    if (fd < 0) return nullptr;
    for (Held& dir : held) {
        if (dir.fd.Get() == fd) return &dir;
    }
    return nullptr;
}

HostName Refused(int error) {
    HostName name;
    name.error = error;
    return name;
}

bool DriveWithoutRoot(const DosName& name) { return name.start == DosStart::Drive && !name.driveRoot; }

// The times after the program's own change are those the listing is true
// for (another program's change in the same moment is not told apart).
void RecordOwnChange(Held& dir) {
    struct stat st;
    if (::fstat(dir.fd.Get(), &st) != 0) {
        dir.listed = false;
        return;
    }
    dir.seen = st;
    dir.modified = st.st_mtim;
    dir.changed = st.st_ctim;
    dir.recent = false;
}

}  // namespace

HostName HostNameOf(const DosName& name) {
    if (name.error != 0) return Refused(name.error);
    if (DriveWithoutRoot(name)) return Refused(ErrDriveNotAvailable);
    const std::size_t count = name.components.size();
    HostName mapped;
    if (count == 0) {
        mapped.path = BaseOf(name);
        return mapped;
    }
    const std::string& leaf = name.components.back();
    Held* dir = HeldDirectory(name, count - 1);
    if (dir == nullptr) {
        Walk(name, count, &mapped.path);
        return mapped;
    }
    const Entry* found = nullptr;
    if (leaf != "." && leaf != ".." && EnsureListing(*dir)) found = FindEntry(*dir, leaf);
    mapped.leaf = found != nullptr ? found->name : leaf;
    mapped.path = dir->hostPath;
    Append(mapped.path, mapped.leaf);
    mapped.directory = dir->fd.Get();
    return mapped;
}

HostName HostDirectoryOf(const DosName& directory) {
    if (directory.error != 0) return Refused(directory.error);
    if (DriveWithoutRoot(directory)) return Refused(ErrDriveNotAvailable);
    HostName mapped;
    if (Held* dir = HeldDirectory(directory, directory.components.size())) {
        mapped.path = dir->hostPath;
        mapped.directory = dir->fd.Get();
    } else {
        Walk(directory, directory.components.size(), &mapped.path);
    }
    return mapped;
}

HostName HostNameIn(const HostName& directory, std::string_view entryName) {
    HostName name;
    name.path = directory.path;
    Append(name.path, entryName);
    name.directory = directory.directory;
    name.leaf = std::string(entryName);
    return name;
}

int HostListDirectory(const HostName& directory, const HostEntryFilter& filter, std::vector<HostEntry>* found) {
    found->clear();
    std::vector<const Entry*> matches;
    const std::string folded = Folded(filter.text);
    auto passes = [&](std::string_view key) {
        return filter.whole ? key == folded : key.starts_with(folded);
    };
    Held* dir = HeldByFd(directory.directory);
    if (dir == nullptr || !EnsureListing(*dir)) {
        // Not held (it could not be opened): read once, as it stands.
        const int dirFd = ::open(directory.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        struct stat opened;
        if (dirFd < 0 || !ReadEntries(dirFd, &opened, [&](std::string_view name, HostEntryKind kind) {
                if (passes(Folded(name))) found->push_back(HostEntry{std::string(name), kind});
            })) {
            return errno == ENOENT ? ErrPathNotFound : PlatformErrorNumber(errno, directory.path);
        }
        return ErrNone;
    }
    if (filter.whole) {
        auto [at, end] = dir->entries.equal_range(folded);
        for (; at != end; ++at) matches.push_back(&at->second);
    } else {
        for (const auto& [key, entry] : dir->entries) {
            if (passes(key)) matches.push_back(&entry);
        }
    }
    std::sort(matches.begin(), matches.end(), [](const Entry* a, const Entry* b) { return a->order < b->order; });
    found->reserve(matches.size());
    for (const Entry* entry : matches) found->push_back(HostEntry{entry->name, entry->kind});
    return ErrNone;
}

void HostNoteCreated(const HostName& name) {
    Held* dir = HeldByFd(name.directory);
    if (dir == nullptr || !dir->listed) return;
    const std::string folded = Folded(name.leaf);
    auto [at, end] = dir->entries.equal_range(folded);
    bool listed = false;
    for (; at != end; ++at) {
        if (at->second.name == name.leaf) {
            at->second.kind = HostEntryKind::File;
            listed = true;
        }
    }
    if (!listed) dir->entries.emplace(folded, Entry{name.leaf, HostEntryKind::File, dir->nextOrder++});
    RecordOwnChange(*dir);
}

void HostNoteRemoved(const HostName& name) {
    Held* dir = HeldByFd(name.directory);
    if (dir == nullptr || !dir->listed) return;
    auto [at, end] = dir->entries.equal_range(Folded(name.leaf));
    for (; at != end; ++at) {
        if (at->second.name == name.leaf) {
            dir->entries.erase(at);
            break;
        }
    }
    RecordOwnChange(*dir);
}

std::string HostPathForReading(const HostName& name) { return Utf8Readable(name.path); }

std::string HostEntryForReading(std::string_view entryName) { return Utf8Readable(entryName); }

void HostForgetNames() { held.clear(); }

int HostListingReads() { return listingReads; }

std::string HostCureFor(const DosName& name, int error) {
    if (name.error != 0 || name.start != DosStart::Drive) return {};
    const std::string variable = std::string("DOS_DRIVE_") + name.drive;
    if (!name.driveRoot) {
        if (error != ErrDriveNotAvailable) return {};
        return "set " + variable + " to the host directory that holds drive " + name.drive + ":, e.g. " + variable +
               "=/srv/bbs";
    }
    if (error != ErrPathNotFound && error != ErrFileNotFound) return {};
    struct stat st;
    if (::stat(name.driveRoot->c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return {};
    return variable + " names " + Utf8Readable(*name.driveRoot) + ", which is not a directory here";
}

std::string_view HostNamesHelp() {
    return "Names are DOS names: \\ or / separate components, letter case is ignored\n"
           "for existing files, and a drive X: is the host directory in the\n"
           "environment variable DOS_DRIVE_X (e.g. DOS_DRIVE_C=/srv/bbs).\n";
}
