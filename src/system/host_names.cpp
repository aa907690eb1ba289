// DOS names to host paths: drives, separators, case-insensitive lookup of
// each component, and the cached directory listings that keep it linear,
// kept current by change reports (inotify) or else checked by their times.
#include "system/host_names.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <time.h>

#include <climits>
#include <cstdint>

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
// names grouped by their ASCII-folded form. A watched listing is kept
// current by the change reports; otherwise the stat fields tell whether the
// directory changed since.
struct Listing {
    struct timespec modified {};
    struct timespec changed {};
    // Scanned so soon after the directory changed that a further change
    // could carry the same times: trusted again only after a fresh scan or
    // the host layer's own change.
    bool recent = false;
    int watch = -1;         // the watch reporting its changes, -1 for none
    std::string hostPath;   // a path it was scanned under, for the reports
    std::vector<DirectoryEntry> entries;
    std::unordered_map<std::string, std::size_t> position;
    std::unordered_map<std::string, std::vector<std::string>> byFolded;
};

// Keyed by the directory's device and inode, so that every spelling of its
// path shares one listing.
std::map<std::pair<dev_t, ino_t>, Listing> listings;

// The paths listings were taken under, with the key they had then: a path
// never listed costs no look at the directory.
std::unordered_map<std::string, std::pair<dev_t, ino_t>> listedPaths;

// Change reports: one inotify instance, a watch on each listed directory.
// A report arrives for every entry created, deleted or renamed there and
// for the directory's own removal or move, in order, before the call that
// made the change returns; so after the reports are taken a watched
// listing is exact without a look at the directory.
constexpr std::uint32_t WatchedChanges =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
int reportsFd = -1;
bool reportsTried = false;
std::unordered_map<int, std::pair<dev_t, ino_t>> watchedKeys;
// Names resolved so far: reports start only once they pay for the few
// milliseconds that ending a process with watches costs.
int namesResolved = 0;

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

std::string Join(const std::string& dir, std::string_view component) {
    std::string out = dir;
    if (out.empty() || out.back() != '/') out += '/';
    out += component;
    return out;
}

// Ends the change reports: every listing goes back to its times.
void StopWatching() {
    if (reportsFd >= 0) ::close(reportsFd);
    reportsFd = -1;
    watchedKeys.clear();
    for (auto& entry : listings) entry.second.watch = -1;
}

// A child of fork shares the instance with its parent and must not take the
// parent's reports: it closes its copy and may start its own.
void StopWatchingInChild() {
    StopWatching();
    reportsTried = false;
}

// Watches the directory open as dirFd (the very directory scanned, whatever
// happens to its path meanwhile). -1 when reports cannot be had.
int WatchOpenDirectory(int dirFd, std::pair<dev_t, ino_t> key) {
    if (reportsFd < 0) {
        if (reportsTried || namesResolved < NamesBeforeChangeReports) return -1;
        reportsTried = true;
        reportsFd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (reportsFd < 0) return -1;
        static const bool forkHandled = ::pthread_atfork(nullptr, nullptr, StopWatchingInChild) == 0;
        (void)forkHandled;
    }
    const std::string self = "/proc/self/fd/" + std::to_string(dirFd);
    const int watch = ::inotify_add_watch(reportsFd, self.c_str(), WatchedChanges);
    if (watch >= 0) watchedKeys[watch] = key;
    return watch;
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
    listing.hostPath = hostDir;
    // Watched before the entries are read: a change during the scan is
    // reported and applied after it.
    listing.watch = WatchOpenDirectory(::dirfd(dir), std::make_pair(st.st_dev, st.st_ino));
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

// A watched listing is current (its reports taken); another one while the
// directory's times are those it was scanned or last changed with.
bool IsCurrent(const Listing& listing, const struct stat& st) {
    if (listing.watch >= 0) return true;
    return !listing.recent && SameTime(listing.modified, st.st_mtim) && SameTime(listing.changed, st.st_ctim);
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
    if (found != listings.end() && !rescan && IsCurrent(found->second, st)) {
        if (listedPaths.find(hostDir) == listedPaths.end()) listedPaths.emplace(hostDir, key);
        return &found->second;
    }
    // A listing that comes or goes drops every listed path: a path below a
    // watched listing is trusted only while that listing saw all changes
    // since the path was listed.
    listedPaths.clear();
    Listing fresh;
    if (!Scan(hostDir, fresh)) {
        if (found != listings.end()) listings.erase(found);
        return nullptr;
    }
    Listing& slot = listings[key];
    slot = std::move(fresh);
    listedPaths[hostDir] = key;
    return &slot;
}

// The listing of hostDir when it answers as it stands: taken under this path,
// of the same directory, and current. One stat; null (and no scan)
// otherwise.
Listing* TrustedListing(const std::string& hostDir) {
    const auto path = listedPaths.find(hostDir);
    if (path == listedPaths.end()) return nullptr;
    struct stat st;
    if (::stat(hostDir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return nullptr;
    if (path->second != std::make_pair(st.st_dev, st.st_ino)) return nullptr;
    const auto found = listings.find(path->second);
    if (found == listings.end() || !IsCurrent(found->second, st)) return nullptr;
    return &found->second;
}

// The watched listing of hostDir without a look at the directory, for a
// directory just found in a watched listing: had it been moved or removed
// since it was listed, its own reports would have dropped it.
Listing* WatchedListing(const std::string& hostDir) {
    const auto path = listedPaths.find(hostDir);
    if (path == listedPaths.end()) return nullptr;
    const auto found = listings.find(path->second);
    if (found == listings.end() || found->second.watch < 0) return nullptr;
    return &found->second;
}

// Drops every listing and the reports with them; reports start anew once
// enough names are resolved again.
void ForgetEverything() {
    StopWatching();
    reportsTried = false;
    namesResolved = 0;
    listings.clear();
    listedPaths.clear();
}

// Applies one change report to its listing.
void ApplyReport(const struct inotify_event& report) {
    const auto watch = watchedKeys.find(report.wd);
    if (watch == watchedKeys.end()) return;
    const auto key = watch->second;
    const auto found = listings.find(key);
    if (found == listings.end() || found->second.watch != report.wd) return;
    Listing& listing = found->second;
    if ((report.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_UNMOUNT)) != 0) {
        // The directory went or moved: its listing and every path through it.
        ::inotify_rm_watch(reportsFd, report.wd);
        watchedKeys.erase(watch);
        listings.erase(found);
        listedPaths.clear();
        return;
    }
    if (report.len == 0) return;
    const std::string name = report.name;
    if ((report.mask & (IN_CREATE | IN_MOVED_TO)) != 0) {
        if (listing.position.find(name) == listing.position.end()) {
            bool regularOrLink = false;
            if ((report.mask & IN_ISDIR) == 0) {
                struct stat st;
                if (::lstat(Join(listing.hostPath, name).c_str(), &st) != 0) {
                    // Gone again: its removal is reported next. But when the
                    // directory is no longer at its path, it is read anew.
                    struct stat dir;
                    if (::stat(listing.hostPath.c_str(), &dir) == 0 && std::make_pair(dir.st_dev, dir.st_ino) == key) {
                        return;
                    }
                    ::inotify_rm_watch(reportsFd, report.wd);
                    watchedKeys.erase(watch);
                    listings.erase(found);
                    listedPaths.clear();
                    return;
                }
                regularOrLink = S_ISREG(st.st_mode) || S_ISLNK(st.st_mode);
            }
            AddEntry(listing, name, regularOrLink);
        }
    } else if ((report.mask & (IN_DELETE | IN_MOVED_FROM)) != 0) {
        RemoveEntry(listing, name);
    }
}

// Takes every change report that has come in. A lost report (the queue ran
// over) drops every listing.
void TakeReports() {
    if (reportsFd < 0) return;
    alignas(struct inotify_event) static char buffer[64 * 1024];
    for (;;) {
        const ssize_t got = ::read(reportsFd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return;
        for (ssize_t at = 0; at < got;) {
            const auto* report = reinterpret_cast<const struct inotify_event*>(buffer + at);
            at += static_cast<ssize_t>(sizeof(struct inotify_event) + report->len);
            if ((report->mask & IN_Q_OVERFLOW) != 0) {
                // Lost reports: every listing is read anew, with new reports.
                StopWatching();
                reportsTried = false;
                listings.clear();
                listedPaths.clear();
                return;
            }
            ApplyReport(*report);
            if (reportsFd < 0) return;
        }
        // A read that left room for the longest report took them all.
        if (static_cast<std::size_t>(got) + sizeof(struct inotify_event) + NAME_MAX + 1 <= sizeof buffer) return;
    }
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
        std::string variable = "DOS_DRIVE_";
        variable += drive;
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
// missing, since nothing below it can exist. `watched` tells that hostDir
// was found in a watched listing, so that its own listing needs no look.
std::string ResolveComponent(const std::string& hostDir, std::string_view component, bool& searching,
                             bool& watched) {
    const std::string exact = Join(hostDir, component);
    const bool below = watched;
    watched = false;
    if (!searching || component == "." || component == "..") return exact;
    // A current listing answers for one look at the directory at most; with
    // change reports each directory on the way is listed once.
    Listing* listing = below ? WatchedListing(hostDir) : nullptr;
    if (listing == nullptr) listing = TrustedListing(hostDir);
    if (listing == nullptr && reportsFd >= 0) listing = CurrentListing(hostDir);
    if (listing != nullptr) {
        std::string name(component);
        auto at = listing->position.find(name);
        if (at == listing->position.end()) {
            const auto group = listing->byFolded.find(Folded(component));
            if (group == listing->byFolded.end() || group->second.empty()) {
                searching = false;
                return exact;
            }
            name = *std::min_element(group->second.begin(), group->second.end());
            at = listing->position.find(name);
        }
        // A link may lead anywhere: the directory it names is looked at.
        watched = listing->watch >= 0 && at != listing->position.end() &&
                  !listing->entries[at->second].regularOrLink;
        return Join(hostDir, name);
    }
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
    TakeReports();
    if (++namesResolved == NamesBeforeChangeReports && reportsFd < 0 && !reportsTried) {
        // From now on reports pay: the listings are read again, watched.
        listings.clear();
        listedPaths.clear();
    }
    bool searching = true;
    // An absolute base (a drive's root, or /) is taken from its watched
    // listing, whose reports tell its own move or removal; the current
    // directory, which may change under the same name, is looked at.
    bool watched = !base.empty() && base.front() == '/';
    std::size_t at = 0;
    while (at < rest.size()) {
        std::size_t end = at;
        while (end < rest.size() && !IsSeparator(rest[end])) ++end;
        if (end > at) base = ResolveComponent(base, rest.substr(at, end - at), searching, watched);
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
    TakeReports();
    Listing* listing = CurrentListing(hostDir);
    if (listing == nullptr) return false;
    *entries = listing->entries.data();
    *count = listing->entries.size();
    return true;
}

bool ListEntriesNamed(const std::string& hostDir, std::string_view name, std::vector<DirectoryEntry>* found) {
    found->clear();
    TakeReports();
    Listing* listing = CurrentListing(hostDir);
    if (listing == nullptr) return false;
    const auto group = listing->byFolded.find(Folded(name));
    if (group == listing->byFolded.end()) return true;
    std::vector<std::size_t> at;
    for (const std::string& entry : group->second) at.push_back(listing->position.at(entry));
    std::sort(at.begin(), at.end());
    for (std::size_t i : at) found->push_back(listing->entries[i]);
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

// A watched listing takes the host layer's own change at once, without a
// look at the directory; its report, taken later, changes nothing more.
void NoteEntryCreated(const std::string& hostPath, bool regularOrLink) {
    const auto [dir, name] = SplitHostPath(hostPath);
    if (Listing* watchedListing = WatchedListing(dir); watchedListing != nullptr && !name.empty()) {
        AddEntry(*watchedListing, name, regularOrLink);
        return;
    }
    struct stat st;
    Listing* listing = CachedListingOf(dir, st);
    if (listing == nullptr || name.empty()) return;
    AddEntry(*listing, name, regularOrLink);
    Record(*listing, st);
    listing->recent = false;
}

void NoteEntryRemoved(const std::string& hostPath) {
    const auto [dir, name] = SplitHostPath(hostPath);
    if (Listing* watchedListing = WatchedListing(dir); watchedListing != nullptr && !name.empty()) {
        RemoveEntry(*watchedListing, name);
        return;
    }
    struct stat st;
    Listing* listing = CachedListingOf(dir, st);
    if (listing == nullptr || name.empty()) return;
    RemoveEntry(*listing, name);
    Record(*listing, st);
    listing->recent = false;
}

void ForgetDirectoryListings() { ForgetEverything(); }
