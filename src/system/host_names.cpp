// DOS names to host paths: drives, separators, case-insensitive lookup of
// each component, and the cached directory listings that keep it linear.
#include "system/host_names.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <time.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <map>
#include <unordered_map>
#include <utility>
#include <vector>

#include "system/error_numbers.h"

namespace {

// One directory as last seen: its entries, an index by exact name, and the
// names grouped by their ASCII-folded form. The stat fields tell whether the
// directory changed since.
struct Listing {
    struct timespec modified {};
    struct timespec changed {};
    // Scanned so soon after the directory changed that a further change
    // could carry the same times: trusted again only after a fresh scan or
    // the host layer's own change.
    bool recent = false;
    std::vector<DirectoryEntry> entries;
    std::unordered_map<std::string, std::size_t> position;
    std::unordered_map<std::string, std::vector<std::string>> byFolded;
};

// Keyed by the directory's device and inode, so that every spelling of its
// path shares one listing.
std::map<std::pair<dev_t, ino_t>, Listing> listings;

char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string Folded(std::string_view name) {
    std::string out(name);
    for (char& c : out) c = FoldAscii(c);
    return out;
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool SameTime(const struct timespec& a, const struct timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// File times may be as coarse as a clock tick, or a second or two on some
// file systems: a directory changed this close to a scan could change again
// unseen.
constexpr time_t CoarseTimeMargin = 2;

bool ChangedSince(const struct timespec& time, const struct timespec& since) {
    return time.tv_sec > since.tv_sec || (time.tv_sec == since.tv_sec && time.tv_nsec >= since.tv_nsec);
}

void Record(Listing& listing, const struct stat& st) {
    listing.modified = st.st_mtim;
    listing.changed = st.st_ctim;
}

void AddEntry(Listing& listing, const std::string& name, bool regularOrLink) {
    auto found = listing.position.find(name);
    if (found != listing.position.end()) {
        listing.entries[found->second].regularOrLink = regularOrLink;
        return;
    }
    listing.position.emplace(name, listing.entries.size());
    listing.entries.push_back(DirectoryEntry{name, regularOrLink});
    listing.byFolded[Folded(name)].push_back(name);
}

void RemoveEntry(Listing& listing, const std::string& name) {
    auto found = listing.position.find(name);
    if (found == listing.position.end()) return;
    const std::size_t at = found->second;
    listing.position.erase(found);
    if (at + 1 != listing.entries.size()) {
        listing.entries[at] = std::move(listing.entries.back());
        listing.position[listing.entries[at].name] = at;
    }
    listing.entries.pop_back();
    auto group = listing.byFolded.find(Folded(name));
    if (group != listing.byFolded.end()) {
        auto& names = group->second;
        names.erase(std::remove(names.begin(), names.end(), name), names.end());
        if (names.empty()) listing.byFolded.erase(group);
    }
}

// Reads the whole directory once. The stat is taken on the open directory
// before reading, so a change during the scan shows at the next check.
bool Scan(const std::string& hostDir, Listing& listing) {
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
    now.tv_sec -= CoarseTimeMargin;
    DIR* dir = ::opendir(hostDir.c_str());
    if (dir == nullptr) return false;
    struct stat st;
    if (::fstat(::dirfd(dir), &st) != 0) {
        const int saved = errno;
        ::closedir(dir);
        errno = saved;
        return false;
    }
    listing = Listing{};
    Record(listing, st);
    listing.recent = ChangedSince(st.st_mtim, now) || ChangedSince(st.st_ctim, now);
    errno = 0;
    while (struct dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        bool regularOrLink = entry->d_type == DT_REG || entry->d_type == DT_LNK;
        if (entry->d_type == DT_UNKNOWN) {
            struct stat est;
            regularOrLink = ::fstatat(::dirfd(dir), entry->d_name, &est, AT_SYMLINK_NOFOLLOW) == 0 &&
                            (S_ISREG(est.st_mode) || S_ISLNK(est.st_mode));
        }
        AddEntry(listing, name, regularOrLink);
    }
    ::closedir(dir);
    return true;
}

// The current listing of hostDir, scanning it when it is not cached, has
// changed since, or `rescan` asks for it. Null (errno set) when the
// directory cannot be read.
Listing* CurrentListing(const std::string& hostDir, bool rescan = false) {
    struct stat st;
    if (::stat(hostDir.c_str(), &st) != 0) return nullptr;
    if (!S_ISDIR(st.st_mode)) {
        errno = ENOTDIR;
        return nullptr;
    }
    const auto key = std::make_pair(st.st_dev, st.st_ino);
    auto found = listings.find(key);
    if (found != listings.end() && !rescan && !found->second.recent && SameTime(found->second.modified, st.st_mtim) &&
        SameTime(found->second.changed, st.st_ctim)) {
        return &found->second;
    }
    Listing fresh;
    if (!Scan(hostDir, fresh)) {
        if (found != listings.end()) listings.erase(found);
        return nullptr;
    }
    Listing& slot = listings[key];
    slot = std::move(fresh);
    return &slot;
}

std::string Join(const std::string& dir, std::string_view component) {
    std::string out = dir;
    if (out.empty() || out.back() != '/') out += '/';
    out += component;
    return out;
}

// Splits a host path into its directory and last component.
std::pair<std::string, std::string> SplitHostPath(const std::string& hostPath) {
    const std::size_t slash = hostPath.rfind('/');
    if (slash == std::string::npos) return {".", hostPath};
    if (slash == 0) return {"/", hostPath.substr(1)};
    return {hostPath.substr(0, slash), hostPath.substr(slash + 1)};
}

struct Start {
    std::string base;        // host directory the components start from
    std::string_view rest;   // the components
    int error = 0;
};

// Where a name starts: a drive's root, the host root, or the current
// directory.
Start StartOf(std::string_view name) {
    Start start;
    const char first = name.empty() ? '\0' : name[0];
    const bool letter = (first >= 'A' && first <= 'Z') || (first >= 'a' && first <= 'z');
    if (letter && name.size() >= 2 && name[1] == ':') {
        const char drive = (first >= 'a') ? static_cast<char>(first - 'a' + 'A') : first;
        const std::string variable = std::string("DOS_DRIVE_") + drive;
        const char* root = std::getenv(variable.c_str());
        if (root == nullptr || *root == '\0') {
            start.error = ErrDriveNotAvailable;
            return start;
        }
        start.base = root;
        while (start.base.size() > 1 && start.base.back() == '/') start.base.pop_back();
        start.rest = name.substr(2);
    } else if (IsSeparator(first)) {
        start.base = "/";
        start.rest = name;
    } else {
        start.base = ".";
        start.rest = name;
    }
    return start;
}

// The host name of one component in hostDir: the exact name when it exists,
// else the first entry in byte order equal to it ignoring ASCII case, else
// the component as given. `searching` turns false once a component is
// missing, since nothing below it can exist.
std::string ResolveComponent(const std::string& hostDir, std::string_view component, bool& searching) {
    const std::string exact = Join(hostDir, component);
    if (!searching || component == "." || component == "..") return exact;
    struct stat st;
    if (::lstat(exact.c_str(), &st) == 0) return exact;
    if (errno != ENOENT) {
        searching = false;
        return exact;
    }
    // A name found in the listing is checked on the host: if it went away
    // unseen, the directory is read again once.
    for (bool rescan : {false, true}) {
        Listing* listing = CurrentListing(hostDir, rescan);
        if (listing == nullptr) break;
        auto group = listing->byFolded.find(Folded(component));
        if (group == listing->byFolded.end() || group->second.empty()) break;
        std::string found = Join(hostDir, *std::min_element(group->second.begin(), group->second.end()));
        if (::lstat(found.c_str(), &st) == 0) return found;
    }
    searching = false;
    return exact;
}

// Resolves every non-empty component of `rest` below `base`.
std::string ResolvePath(std::string base, std::string_view rest) {
    bool searching = true;
    std::size_t at = 0;
    while (at < rest.size()) {
        std::size_t end = at;
        while (end < rest.size() && !IsSeparator(rest[end])) ++end;
        if (end > at) base = ResolveComponent(base, rest.substr(at, end - at), searching);
        at = end + 1;
    }
    return base;
}

bool HoldsNul(std::string_view name) { return name.find('\0') != std::string_view::npos; }

}  // namespace

MappedName MapDosName(std::string_view dosName) {
    MappedName mapped;
    if (dosName.empty() || dosName.size() > MaxDosNameLength || HoldsNul(dosName) ||
        dosName.find_first_of("*?") != std::string_view::npos) {
        mapped.error = ErrBadFileName;
        return mapped;
    }
    Start start = StartOf(dosName);
    if (start.error != 0) {
        mapped.error = start.error;
        return mapped;
    }
    mapped.hostPath = ResolvePath(std::move(start.base), start.rest);
    return mapped;
}

MappedPattern MapDosPattern(std::string_view dosPattern) {
    MappedPattern mapped;
    if (dosPattern.empty() || HoldsNul(dosPattern)) {
        mapped.error = ErrBadFileName;
        return mapped;
    }
    Start start = StartOf(dosPattern);
    if (start.error != 0) {
        mapped.error = start.error;
        return mapped;
    }
    std::size_t last = start.rest.size();
    while (last > 0 && !IsSeparator(start.rest[last - 1])) --last;
    const std::string_view directory = start.rest.substr(0, last);
    const std::string_view pattern = start.rest.substr(last);
    if (directory.size() > MaxDosNameLength || directory.find_first_of("*?") != std::string_view::npos) {
        mapped.error = ErrBadFileName;
        return mapped;
    }
    mapped.hostDir = ResolvePath(std::move(start.base), directory);
    mapped.pattern = pattern.empty() ? std::string("*") : std::string(pattern);
    return mapped;
}

namespace {

bool MatchFrom(std::string_view pattern, std::string_view name) {
    // Greedy match with one remembered star: linear for the usual patterns.
    std::size_t p = 0, n = 0;
    std::size_t starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() && (pattern[p] == '?' || FoldAscii(pattern[p]) == FoldAscii(name[n]))) {
            ++p;
            ++n;
        } else if (starP != std::string_view::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

}  // namespace

bool WildcardMatch(std::string_view pattern, std::string_view name) {
    if (MatchFrom(pattern, name)) return true;
    // As on DOS, an extension of "*" also matches a name without one: "*.*"
    // is every name, "CD1*.*" also "CD1".
    if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*" &&
        name.find('.') == std::string_view::npos) {
        return MatchFrom(pattern.substr(0, pattern.size() - 2), name);
    }
    return false;
}

bool ListDirectory(const std::string& hostDir, const DirectoryEntry** entries, std::size_t* count) {
    Listing* listing = CurrentListing(hostDir);
    if (listing == nullptr) return false;
    *entries = listing->entries.data();
    *count = listing->entries.size();
    return true;
}

namespace {

// The cached listing of hostPath's directory, if any, with the directory's
// stat after the host layer's own change.
Listing* CachedListingOf(const std::string& hostDir, struct stat& st) {
    if (::stat(hostDir.c_str(), &st) != 0) return nullptr;
    auto found = listings.find(std::make_pair(st.st_dev, st.st_ino));
    return found == listings.end() ? nullptr : &found->second;
}

}  // namespace

void NoteEntryCreated(const std::string& hostPath, bool regularOrLink) {
    const auto [dir, name] = SplitHostPath(hostPath);
    struct stat st;
    Listing* listing = CachedListingOf(dir, st);
    if (listing == nullptr || name.empty()) return;
    AddEntry(*listing, name, regularOrLink);
    Record(*listing, st);
    listing->recent = false;
}

void NoteEntryRemoved(const std::string& hostPath) {
    const auto [dir, name] = SplitHostPath(hostPath);
    struct stat st;
    Listing* listing = CachedListingOf(dir, st);
    if (listing == nullptr || name.empty()) return;
    RemoveEntry(*listing, name);
    Record(*listing, st);
    listing->recent = false;
}

void ForgetDirectoryListings() { listings.clear(); }
