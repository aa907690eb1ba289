// DOS names to host paths on POSIX: case-insensitive lookup of each
// component, and the cached directory listings that keep it linear, kept
// current by change reports (inotify) or else checked by their times. The
// listings also answer HostListDirectory.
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
#include <map>
#include <unordered_map>
#include <utility>
#include <vector>

#include "system/error_numbers.h"
#include "system/error_numbers_posix.h"
#include "system/host_files.h"

namespace {

// One entry of a directory listing.
struct DirectoryEntry {
    std::string name;
    bool regularOrLink = false;   // a regular file or a symbolic link
};

// Change reports are used once this many names have been resolved since the
// start (or HostForgetNames), or a directory of this many entries has been
// read; fewer are cheaper checked by times.
constexpr int NamesBeforeChangeReports = 1000;
constexpr std::size_t EntriesBeforeChangeReports = 1000;

// One directory as last seen: its entries keyed by their ASCII-folded
// names, so that a name and its spellings in other cases are one lookup. A
// watched listing is kept current by the change reports; otherwise the stat
// fields tell whether the directory changed since.
struct Listing {
    struct timespec modified {};
    struct timespec changed {};
    // Scanned so soon after the directory changed that a further change
    // could carry the same times: trusted again only after a fresh scan or
    // the host layer's own change.
    bool recent = false;
    int watch = -1;         // the watch reporting its changes, -1 for none
    std::string hostPath;   // a path it was scanned under, for the reports
    // Changes with every scan and every change of the entries; never reused.
    std::uint64_t version = 0;
    struct Entry {
        DirectoryEntry entry;
        std::uint64_t order;   // in the directory's order: scanned, then created
    };
    std::unordered_multimap<std::string, Entry> entries;
    std::uint64_t nextOrder = 0;
};

// Keyed by the directory's device and inode, so that every spelling of its
// path shares one listing.
std::map<std::pair<dev_t, ino_t>, Listing> listings;

// Looks strings up by a view of them, without a copy.
struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

// The paths listings were taken under, with the key they had then: a path
// never listed costs no look at the directory.
std::unordered_map<std::string, std::pair<dev_t, ino_t>, TextHash, std::equal_to<>> listedPaths;

std::uint64_t lastVersion = 0;
// Counts the listings and listed paths dropped: a route (below) is good
// only while none was, so that the listings it points to still exist.
std::uint64_t dropEpoch = 0;

// The host directory that the directory part of the last name led to, kept
// while every watched listing it was found through is unchanged: the next
// name in that directory then resolves without a walk.
struct Route {
    std::string base;        // the start directory
    std::string directory;   // the DOS directory part from there
    std::string hostDir;
    bool searching = true;   // every component on the way was found
    bool watched = false;    // hostDir was found in a watched listing
    std::uint64_t epoch = 0;
    std::vector<std::pair<const Listing*, std::uint64_t>> through;   // and their versions
    bool cacheable = true;   // every listing on the way was watched
};
Route lastRoute;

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
// milliseconds that ending a process with watches can cost.
int namesResolved = 0;
// A directory this large on most file systems holds about
// EntriesBeforeChangeReports short names or more.
constexpr off_t LargeDirectoryBytes = 16 * 1024;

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

// The entry named exactly `name`, or null.
DirectoryEntry* FindExact(Listing& listing, std::string_view name) {
    auto [at, end] = listing.entries.equal_range(Folded(name));
    for (; at != end; ++at) {
        if (at->second.entry.name == name) return &at->second.entry;
    }
    return nullptr;
}

// The entry a component names: the exact name, else the first in byte order
// equal to it ignoring ASCII case; null when none.
const DirectoryEntry* FindBest(const Listing& listing, std::string_view name) {
    auto [at, end] = listing.entries.equal_range(Folded(name));
    const DirectoryEntry* best = nullptr;
    for (; at != end; ++at) {
        const DirectoryEntry& entry = at->second.entry;
        if (entry.name == name) return &entry;
        if (best == nullptr || entry.name < best->name) best = &entry;
    }
    return best;
}

// Adds a name known not to be listed yet.
void AddNewEntry(Listing& listing, std::string folded, std::string_view name, bool regularOrLink) {
    listing.entries.emplace(std::move(folded),
                            Listing::Entry{DirectoryEntry{std::string(name), regularOrLink}, listing.nextOrder++});
    listing.version = ++lastVersion;
}

void AddEntry(Listing& listing, std::string_view name, bool regularOrLink) {
    std::string folded = Folded(name);
    auto [at, end] = listing.entries.equal_range(folded);
    for (; at != end; ++at) {
        DirectoryEntry& entry = at->second.entry;
        if (entry.name != name) continue;
        if (entry.regularOrLink == regularOrLink) return;
        entry.regularOrLink = regularOrLink;
        listing.version = ++lastVersion;
        return;
    }
    AddNewEntry(listing, std::move(folded), name, regularOrLink);
}

void RemoveEntry(Listing& listing, std::string_view name) {
    auto [at, end] = listing.entries.equal_range(Folded(name));
    for (; at != end; ++at) {
        if (at->second.entry.name == name) {
            listing.entries.erase(at);
            listing.version = ++lastVersion;
            return;
        }
    }
}

void DropListedPaths() {
    listedPaths.clear();
    ++dropEpoch;
}

void DropListing(std::map<std::pair<dev_t, ino_t>, Listing>::iterator listing) {
    listings.erase(listing);
    ++dropEpoch;
}

void DropAllListings() {
    listings.clear();
    DropListedPaths();
}

void Append(std::string& path, std::string_view component) {
    if (path.empty() || path.back() != '/') path += '/';
    path += component;
}

std::string Join(const std::string& dir, std::string_view component) {
    std::string out = dir;
    Append(out, component);
    return out;
}

// Ends the change reports: every listing goes back to its times.
void StopWatching() {
    if (reportsFd >= 0) ::close(reportsFd);
    reportsFd = -1;
    watchedKeys.clear();
    for (auto& entry : listings) entry.second.watch = -1;
    lastRoute = Route{};
    ++dropEpoch;
}

// A child of fork shares the instance with its parent and must not take the
// parent's reports: it closes its copy and may start its own.
void StopWatchingInChild() {
    StopWatching();
    reportsTried = false;
}

// Starts the change reports, once. The listings taken so far are not
// watched: each is read again, watched, when next needed. False when the
// host gives no reports.
bool StartReports() {
    if (reportsFd >= 0) return true;
    if (reportsTried) return false;
    reportsTried = true;
    reportsFd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (reportsFd < 0) return false;
    static const bool forkHandled = ::pthread_atfork(nullptr, nullptr, StopWatchingInChild) == 0;
    (void)forkHandled;
    DropAllListings();
    return true;
}

// Watches the directory open as dirFd (the very directory scanned, whatever
// happens to its path meanwhile). -1 when reports are not in use.
int WatchOpenDirectory(int dirFd, std::pair<dev_t, ino_t> key) {
    if (reportsFd < 0) return -1;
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
        const std::string_view name = entry->d_name;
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
    listing.version = ++lastVersion;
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
    DropListedPaths();
    // A large directory pays for the reports at once (and the run's other
    // listings are read again, watched, when next needed): its size tells
    // before it is read, or else the count after, and it is read again.
    if (reportsFd < 0 && st.st_size >= LargeDirectoryBytes && StartReports()) found = listings.end();
    Listing fresh;
    bool scanned = Scan(hostDir, fresh);
    if (scanned && fresh.watch < 0 && fresh.entries.size() >= EntriesBeforeChangeReports && StartReports()) {
        found = listings.end();
        scanned = Scan(hostDir, fresh);
    }
    if (!scanned) {
        if (found != listings.end()) DropListing(found);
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

// The last answer of WatchedListing, good while no listing or listed path
// was dropped: a run asks for its list directory again and again.
struct WatchedMemo {
    std::string hostDir;
    Listing* listing = nullptr;
    std::uint64_t epoch = 0;
};
WatchedMemo watchedMemo;

// The watched listing of hostDir without a look at the directory, for a
// directory just found in a watched listing: had it been moved or removed
// since it was listed, its own reports would have dropped it.
Listing* WatchedListing(std::string_view hostDir) {
    if (watchedMemo.listing != nullptr && watchedMemo.epoch == dropEpoch && watchedMemo.hostDir == hostDir &&
        watchedMemo.listing->watch >= 0) {
        return watchedMemo.listing;
    }
    const auto path = listedPaths.find(hostDir);
    if (path == listedPaths.end()) return nullptr;
    const auto found = listings.find(path->second);
    if (found == listings.end() || found->second.watch < 0) return nullptr;
    watchedMemo = WatchedMemo{std::string(hostDir), &found->second, dropEpoch};
    return &found->second;
}

// Drops every listing and the reports with them; reports start anew once
// enough names are resolved again.
void ForgetEverything() {
    StopWatching();
    reportsTried = false;
    namesResolved = 0;
    DropAllListings();
    lastRoute = Route{};
}

// Ends a watch whose directory moved, went, or can no longer be followed:
// its listing and every path through it go.
void DropWatched(std::unordered_map<int, std::pair<dev_t, ino_t>>::iterator watch,
                 std::map<std::pair<dev_t, ino_t>, Listing>::iterator listing) {
    ::inotify_rm_watch(reportsFd, watch->first);
    watchedKeys.erase(watch);
    DropListing(listing);
    DropListedPaths();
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
        DropWatched(watch, found);
        return;
    }
    if (report.len == 0) return;
    const std::string_view name = report.name;
    if ((report.mask & (IN_CREATE | IN_MOVED_TO)) != 0) {
        if (FindExact(listing, name) == nullptr) {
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
                    DropWatched(watch, found);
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
                DropAllListings();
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
std::pair<std::string_view, std::string_view> SplitHostPath(std::string_view hostPath) {
    const std::size_t slash = hostPath.rfind('/');
    if (slash == std::string_view::npos) return {".", hostPath};
    if (slash == 0) return {"/", hostPath.substr(1)};
    return {hostPath.substr(0, slash), hostPath.substr(slash + 1)};
}

// A name being resolved, one component after another.
struct Walk {
    std::string path;        // the host path so far
    bool searching = true;   // false once a component is missing: nothing below it exists
    bool watched = false;    // path was found in a watched listing, so its own listing needs no look
};

// Resolves one component below walk.path: the exact name when it exists,
// else the first entry in byte order equal to it ignoring ASCII case, else
// the component as given. A route, when given, collects the listings the
// answer came from.
void Step(Walk& walk, std::string_view component, Route* route) {
    const bool below = walk.watched;
    walk.watched = false;
    if (!walk.searching || component == "." || component == "..") {
        if (route != nullptr && walk.searching) route->cacheable = false;
        Append(walk.path, component);
        return;
    }
    // A current listing answers for one look at the directory at most; with
    // change reports each directory on the way is listed once.
    Listing* listing = below ? WatchedListing(walk.path) : nullptr;
    if (listing == nullptr) listing = TrustedListing(walk.path);
    if (listing == nullptr && reportsFd >= 0) listing = CurrentListing(walk.path);
    if (listing != nullptr) {
        if (route != nullptr) {
            if (listing->watch < 0) route->cacheable = false;
            route->through.emplace_back(listing, listing->version);
        }
        const DirectoryEntry* found = FindBest(*listing, component);
        if (found == nullptr) {
            walk.searching = false;
            Append(walk.path, component);
            return;
        }
        // A link may lead anywhere: the directory it names is looked at.
        walk.watched = listing->watch >= 0 && !found->regularOrLink;
        Append(walk.path, found->name);
        return;
    }
    if (route != nullptr) route->cacheable = false;
    const std::string exact = Join(walk.path, component);
    struct stat st;
    if (::lstat(exact.c_str(), &st) == 0) {
        walk.path = exact;
        return;
    }
    if (errno == ENOENT) {
        // A name found in the listing is checked on the host: if it went
        // away unseen, the directory is read again once.
        for (bool rescan : {false, true}) {
            Listing* current = CurrentListing(walk.path, rescan);
            if (current == nullptr) break;
            const DirectoryEntry* found = FindBest(*current, component);
            if (found == nullptr) break;
            std::string other = Join(walk.path, found->name);
            if (::lstat(other.c_str(), &st) == 0) {
                walk.path = std::move(other);
                return;
            }
        }
    }
    walk.searching = false;
    walk.path = exact;
}

// Resolves every non-empty component of `components` into the walk.
void StepAll(Walk& walk, std::string_view components, Route* route) {
    std::size_t at = 0;
    while (at < components.size()) {
        std::size_t end = at;
        while (end < components.size() && !IsSeparator(components[end])) ++end;
        if (end > at) Step(walk, components.substr(at, end - at), route);
        at = end + 1;
    }
}

// True while nothing the route was found through has changed.
bool RouteHolds(const Route& route) {
    if (route.epoch != dropEpoch) return false;
    for (const auto& [listing, version] : route.through) {
        if (listing->version != version) return false;
    }
    return true;
}

// Resolves every non-empty component of `rest` below `base`.
std::string ResolvePath(std::string base, std::string_view rest) {
    TakeReports();
    if (++namesResolved == NamesBeforeChangeReports) StartReports();
    // An absolute base (a drive's root, or /) is taken from its watched
    // listing, whose reports tell its own move or removal; the current
    // directory, which may change under the same name, is looked at.
    const bool absolute = !base.empty() && base.front() == '/';
    Walk walk{std::move(base), true, absolute};
    std::size_t leafAt = rest.size();
    while (leafAt > 0 && !IsSeparator(rest[leafAt - 1])) --leafAt;
    const std::string_view directory = rest.substr(0, leafAt);
    if (reportsFd < 0 || !walk.watched || directory.empty()) {
        StepAll(walk, rest, nullptr);
        return std::move(walk.path);
    }
    // With change reports, the directory part goes the way it went before
    // while no listing on that way changed.
    if (lastRoute.cacheable && lastRoute.directory == directory && lastRoute.base == walk.path &&
        RouteHolds(lastRoute)) {
        walk.path.reserve(lastRoute.hostDir.size() + 1 + rest.size() - leafAt);
        walk.path = lastRoute.hostDir;
        walk.searching = lastRoute.searching;
        walk.watched = lastRoute.watched;
    } else {
        Route route;
        route.epoch = dropEpoch;
        route.base = walk.path;
        route.directory = directory;
        StepAll(walk, directory, &route);
        route.hostDir = walk.path;
        route.searching = walk.searching;
        route.watched = walk.watched;
        lastRoute = std::move(route);
    }
    StepAll(walk, rest.substr(leafAt), nullptr);
    return std::move(walk.path);
}

}  // namespace

int HostListDirectory(const HostName& directory, const HostEntryFilter& filter, std::vector<HostEntry>* found) {
    found->clear();
    TakeReports();
    const Listing* listing = CurrentListing(directory.path);
    if (listing == nullptr) return errno == ENOENT ? ErrPathNotFound : PlatformErrorNumber(errno, directory.path);
    // Entries are given in the directory's order, which is the order a
    // deletion goes in.
    std::vector<const Listing::Entry*> matches;
    const std::string folded = Folded(filter.text);
    if (filter.whole) {
        auto [at, end] = listing->entries.equal_range(folded);
        for (; at != end; ++at) matches.push_back(&at->second);
    } else {
        // The keys are folded already: one comparison each.
        for (const auto& [key, listed] : listing->entries) {
            if (key.starts_with(folded)) matches.push_back(&listed);
        }
    }
    std::sort(matches.begin(), matches.end(),
              [](const Listing::Entry* a, const Listing::Entry* b) { return a->order < b->order; });
    found->reserve(matches.size());
    for (const Listing::Entry* listed : matches) {
        found->push_back(HostEntry{listed->entry.name,
                                   listed->entry.regularOrLink ? HostEntryKind::File : HostEntryKind::Other});
    }
    return ErrNone;
}

namespace {

// The cached listing of a directory, if any, with the directory's stat
// after the host layer's own change.
Listing* CachedListingOf(std::string_view hostDir, struct stat& st) {
    if (::stat(std::string(hostDir).c_str(), &st) != 0) return nullptr;
    auto found = listings.find(std::make_pair(st.st_dev, st.st_ino));
    return found == listings.end() ? nullptr : &found->second;
}

// Applies the host layer's own change to the listing of hostDir, watched
// (`watched`, without a look at the directory) or else checked by its times
// (`timed`, recording the times after the change).
template <typename Watched, typename Timed>
void NoteOwnChange(std::string_view hostDir, std::string_view name, Watched watched, Timed timed) {
    if (name.empty()) return;
    if (Listing* watchedListing = WatchedListing(hostDir)) {
        watched(*watchedListing);
        return;
    }
    struct stat st;
    Listing* listing = CachedListingOf(hostDir, st);
    if (listing == nullptr) return;
    timed(*listing);
    Record(*listing, st);
    listing->recent = false;
}

// An exclusive create made a name that was not there: a watched listing
// takes it at once, unchecked. Its report, taken later, finds it listed.
void NoteEntryCreated(std::string_view hostPath, bool regularOrLink) {
    const auto [dir, name] = SplitHostPath(hostPath);
    NoteOwnChange(
        dir, name, [&](Listing& listing) { AddNewEntry(listing, Folded(name), name, regularOrLink); },
        [&](Listing& listing) { AddEntry(listing, name, regularOrLink); });
}

// A watched listing loses the name by the removal's own report, which is
// taken before the listing next answers.
void NoteEntryRemoved(std::string_view hostDir, std::string_view name) {
    NoteOwnChange(
        hostDir, name, [](Listing&) {}, [&](Listing& listing) { RemoveEntry(listing, name); });
}

void NoteEntryRemoved(std::string_view hostPath) {
    const auto [dir, name] = SplitHostPath(hostPath);
    NoteEntryRemoved(dir, name);
}

}  // namespace

void HostNoteCreated(const HostName& name) { NoteEntryCreated(name.path, true); }

void HostNoteRemoved(const HostName& name) { NoteEntryRemoved(name.path); }

void HostForgetNames() { ForgetEverything(); }

namespace {

// Where a name's components start on the host: a drive's root without
// trailing separators, the host root, or the current directory.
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

std::string_view LastComponent(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

HostName HostNameOf(const DosName& name) {
    HostName mapped;
    if (name.start == DosStart::Drive && !name.driveRoot) {
        mapped.error = ErrDriveNotAvailable;
        return mapped;
    }
    std::string rest;
    for (const std::string& component : name.components) {
        if (!rest.empty()) rest += '/';
        rest += component;
    }
    mapped.path = ResolvePath(BaseOf(name), rest);
    mapped.leaf = std::string(LastComponent(mapped.path));
    return mapped;
}

HostName HostDirectoryOf(const DosName& directory) { return HostNameOf(directory); }

HostName HostNameIn(const HostName& directory, std::string_view entryName) {
    HostName name;
    name.path = Join(directory.path, entryName);
    name.leaf = std::string(entryName);
    return name;
}
