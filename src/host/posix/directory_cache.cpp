// The held directories on POSIX, most recently used first, and the times
// each listing is true for.
#include "host/posix/directory_cache.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <list>
#include <utility>

#include "host/posix/directory_entries.h"

struct HostNamesOfRun::Kept {
    std::list<HeldDirectory> held;   // the most recently used first
};

HostNamesOfRun::HostNamesOfRun() : kept_(std::make_unique<Kept>()) {}
HostNamesOfRun::~HostNamesOfRun() = default;

namespace {

// A few directories: a run names three (its own, the list directory, MWORK).
constexpr std::size_t MaxHeld = 4;
// Counted over the whole process, so that a name kept from one run never
// finds a directory another run holds.
std::uint64_t lastToken = 0;

// The held directories of the run under way; null with none.
std::list<HeldDirectory>* Held() {
    HostNamesOfRun* run = HostNamesOfRun::Get();
    return run != nullptr ? &run->kept().held : nullptr;
}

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

}  // namespace

HeldDirectory::HeldDirectory(const DosName& name, std::size_t count, std::string hostPath, HostFile fd,
                             const struct stat& opened, HostDirectoryToken token)
    : start_(name.start),
      root_(name.start == DosStart::Drive ? *name.driveRoot : std::string()),
      components_(name.components.begin(), name.components.begin() + static_cast<std::ptrdiff_t>(count)),
      hostPath_(std::move(hostPath)),
      pathBeforeLeaf_(hostPath_.empty() || hostPath_.back() != '/' ? hostPath_ + '/' : hostPath_),
      fd_(std::move(fd)),
      token_(token),
      device_(opened.st_dev),
      inode_(opened.st_ino),
      seen_(SeenIn(opened)) {}

bool HeldDirectory::ReachedBy(const DosName& name, std::size_t count) const {
    return start_ == name.start && (name.start != DosStart::Drive || root_ == *name.driveRoot) &&
           std::equal(components_.begin(), components_.end(), name.components.begin(),
                      name.components.begin() + static_cast<std::ptrdiff_t>(count));
}

bool HeldDirectory::StillAtItsPath() {
    struct stat st;
    if (::stat(hostPath_.c_str(), &st) != 0 || st.st_dev != device_ || st.st_ino != inode_) return false;
    seen_ = SeenIn(st);
    return true;
}

bool HeldDirectory::ListingCurrent() const {
    return listed_ && !recent_ && SameTime(modified_, seen_.modified) && SameTime(changed_, seen_.changed);
}

bool HeldDirectory::ReadListing() {
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    now.tv_sec -= CoarseTimeMargin;
    const int listFd = ::openat(Descriptor(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listFd < 0) return false;
    struct stat st;
    listed_ = entries_.Refill([&](const auto& add) { return ReadDirectoryEntries(listFd, &st, add); });
    if (!listed_) return false;
    modified_ = st.st_mtim;
    changed_ = st.st_ctim;
    recent_ = NotBefore(st.st_mtim, now) || NotBefore(st.st_ctim, now);
    return true;
}

const Listing* HeldDirectory::CurrentListing() {
    if (ListingCurrent() || ReadListing()) return &entries_;
    return nullptr;
}

// The times after the program's own change are those the listing is true
// for (another program's change in the same moment is not told apart).
void HeldDirectory::RecordOwnChange() {
    struct stat st;
    if (::fstat(Descriptor(), &st) != 0) {
        listed_ = false;
        return;
    }
    seen_ = SeenIn(st);
    modified_ = st.st_mtim;
    changed_ = st.st_ctim;
    recent_ = false;
}

void HeldDirectory::NoteCreated(const std::string& leaf) {
    if (!listed_) return;
    entries_.Set(leaf, HostEntryKind::File);
    RecordOwnChange();
}

void HeldDirectory::NoteRemoved(const std::string& leaf, std::uint32_t place) {
    if (!listed_) return;
    entries_.Remove(leaf, place);
    RecordOwnChange();
}

namespace {

// The held directory at `at`, the most recently used now, when its path still
// leads to it; one that moved, was replaced or is gone is dropped (and found
// again from the start).
HeldDirectory* Reuse(std::list<HeldDirectory>& held, std::list<HeldDirectory>::iterator at) {
    if (!at->StillAtItsPath()) {
        held.erase(at);
        return nullptr;
    }
    held.splice(held.begin(), held, at);
    return &held.front();
}

}  // namespace

HeldDirectory* FindHeldDirectory(const DosName& name, std::size_t count) {
    std::list<HeldDirectory>* held = Held();
    if (held == nullptr) return nullptr;
    for (auto at = held->begin(); at != held->end(); ++at) {
        if (at->ReachedBy(name, count)) return Reuse(*held, at);
    }
    return nullptr;
}

HeldDirectory* HoldDirectory(const DosName& name, std::size_t count, std::string hostPath) {
    std::list<HeldDirectory>* held = Held();
    if (held == nullptr) return nullptr;
    HostFile fd(::open(hostPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat opened;
    if (!fd.IsOpen() || ::fstat(static_cast<int>(fd.Native()), &opened) != 0) return nullptr;
    if (held->size() >= MaxHeld) held->pop_back();
    held->emplace_front(name, count, std::move(hostPath), std::move(fd), opened,
                        static_cast<HostDirectoryToken>(++lastToken));
    return &held->front();
}

HeldDirectory* HeldDirectoryOf(HostDirectoryToken token) {
    std::list<HeldDirectory>* held = Held();
    if (token == HostDirectoryToken::None || held == nullptr) return nullptr;
    for (HeldDirectory& dir : *held) {
        if (dir.Token() == token) return &dir;
    }
    return nullptr;
}

int HeldDescriptor(HostDirectoryToken token) {
    const HeldDirectory* dir = HeldDirectoryOf(token);
    return dir != nullptr ? dir->Descriptor() : -1;
}

void NoteOwnCreate(const HostName& name) {
    if (HeldDirectory* dir = HeldDirectoryOf(name.directory)) dir->NoteCreated(name.leaf);
}
