// DOS names on POSIX: each component found ignoring ASCII case, the exact
// spelling winning. A component with bytes from 80h up that no entry holds
// exactly is also found in its UTF-8 spelling (cp437_names.h), for sites
// copied from DOS to UTF-8 file systems. The same rule finds a component in
// a held listing (directory_cache.h), where a name's directory is usually
// found, and on the host along the way to a directory not held.
#include "host/names.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <utility>

#include "host/ascii_case.h"
#include "host/cp437.h"
#include "host/cp437_names.h"
#include "host/error_numbers.h"
#include "host/posix/directory_cache.h"
#include "host/posix/directory_entries.h"
#include "host/posix/error_numbers.h"

namespace {

void Append(std::string& path, std::string_view component) {
    if (path.empty() || path.back() != '/') path += '/';
    path += component;
}

// What names a component: its exact spellings, the winning one first (its
// bytes, then for bytes from 80h up their UTF-8), and else the entries that
// are it ignoring letter case (ASCII letters; for bytes from 80h up also
// code page 437's pairs, in either spelling).
class ComponentMatch {
public:
    explicit ComponentMatch(std::string_view component) : component_(component), high_(HoldsHighBytes(component)) {
        if (high_) {
            utf8_ = Cp437AsUtf8(component);
            folded_ = FoldCp437Name(component);
        }
    }

    std::string_view Component() const { return component_; }
    // The second exact spelling; null when there is none.
    const std::string* Utf8() const { return high_ ? &utf8_ : nullptr; }
    // True when only ASCII letters fold, so that every entry that is the
    // component ignoring case has its name folded by ASCII case.
    bool AsciiOnly() const { return !high_; }
    bool SameIgnoringCase(std::string_view entry) const {
        return high_ ? SameNameIgnoringCase(folded_, entry) : SameIgnoringAsciiCase(entry, component_);
    }

private:
    std::string_view component_;
    bool high_;
    std::string utf8_;
    FoldedCp437Name folded_;
};

// The one step of every lookup: the entry a component names in `dir`, the
// first of its exact spellings the directory holds, else the first in byte
// order of the entries it offers that are the component ignoring case; none
// when none. `dir` answers Holds(spelling) and Offer(match, take).
template <typename Directory>
std::optional<std::string> FindComponent(Directory& dir, const ComponentMatch& match) {
    if (dir.Holds(match.Component())) return std::string(match.Component());
    if (const std::string* utf8 = match.Utf8(); utf8 != nullptr && dir.Holds(*utf8)) return *utf8;
    std::optional<std::string> best;
    dir.Offer(match, [&](std::string_view entry) {
        if (match.SameIgnoringCase(entry) && (!best || entry < *best)) best = std::string(entry);
    });
    return best;
}

// A held listing, asked for a component with bytes from 80h up: any entry
// may be one of its spellings.
struct ListingDirectory {
    const Listing& listing;

    bool Holds(std::string_view spelling) const { return listing.Find(spelling) != nullptr; }
    template <typename Take>
    void Offer(const ComponentMatch&, Take take) const {
        listing.ForEach([&](const ListedEntry& entry) { take(entry.name); });
    }
};

// FindComponent's answer for `component` from a held listing. An ASCII
// component's exact spelling and every entry it names ignoring case are
// the entries the index gives for it.
std::optional<std::string> FindInListing(const Listing& listing, std::string_view component) {
    if (HoldsHighBytes(component)) {
        ListingDirectory dir{listing};
        return FindComponent(dir, ComponentMatch(component));
    }
    const std::string* exact = nullptr;
    const std::string* best = nullptr;
    listing.ForEachNamed(component, [&](const ListedEntry& entry) {
        if (entry.name == component) exact = &entry.name;
        if (best == nullptr || entry.name < *best) best = &entry.name;
    });
    if (exact == nullptr && best == nullptr) return std::nullopt;
    return exact != nullptr ? *exact : *best;
}

// A directory on the host, on the way to a name: an exact spelling is
// looked up by itself, and only when none is there is the directory read.
// Below a file (or in a directory that may not be searched) nothing is
// looked up.
struct DirectoryOnTheWay {
    const std::string& path;
    bool searchable = true;

    bool Holds(std::string_view spelling) {
        std::string entry = path;
        Append(entry, spelling);
        struct stat st;
        if (::lstat(entry.c_str(), &st) == 0) return true;
        if (errno != ENOENT && errno != ENAMETOOLONG) searchable = false;
        return false;
    }
    template <typename Take>
    void Offer(const ComponentMatch&, Take take) const {
        if (!searchable) return;
        const int dirFd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dirFd >= 0) ReadDirectoryEntries(dirFd, nullptr, [&](std::string_view name, HostEntryKind) { take(name); });
    }
};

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

// Resolves components [0, count) below the name's start on the host. False
// when one of them does not exist: it and those below keep the spelling
// they were formed in.
bool Walk(const DosName& name, std::size_t count, std::string* path) {
    *path = BaseOf(name);
    bool searching = true;
    for (std::size_t i = 0; i < count; ++i) {
        const std::string& component = name.components[i];
        std::optional<std::string> found;
        if (searching && component != "." && component != "..") {
            DirectoryOnTheWay dir{*path};
            found = FindComponent(dir, ComponentMatch(component));
            searching = found.has_value();
        }
        Append(*path, found ? std::string_view(*found) : std::string_view(component));
    }
    return searching;
}

// The held directory components [0, count) of the name lead to, held now if
// it was not; null when it cannot be held.
HeldDirectory* DirectoryOf(const DosName& name, std::size_t count) {
    if (HeldDirectory* dir = FindHeldDirectory(name, count)) return dir;
    std::string path;
    if (!Walk(name, count, &path)) return nullptr;
    return HoldDirectory(name, count, std::move(path));
}

HostName Refused(int error) {
    HostName name;
    name.error = error;
    return name;
}

bool DriveWithoutRoot(const DosName& name) { return name.start == DosStart::Drive && !name.driveRoot; }

}  // namespace

HostName HostNameOf(const DosName& name) {
    HostName mapped;
    mapped.error = name.error != 0 ? name.error : DriveWithoutRoot(name) ? ErrDriveNotAvailable : ErrNone;
    if (mapped.error != ErrNone) return mapped;
    const std::size_t count = name.components.size();
    if (count == 0) {
        mapped.path = BaseOf(name);
        return mapped;
    }
    HeldDirectory* dir = DirectoryOf(name, count - 1);
    if (dir == nullptr) {
        Walk(name, count, &mapped.path);
        return mapped;
    }
    const std::string& leaf = name.components.back();
    const Listing* listing = leaf != "." && leaf != ".." ? dir->CurrentListing() : nullptr;
    std::optional<std::string> found = listing != nullptr ? FindInListing(*listing, leaf) : std::nullopt;
    mapped.leaf = found ? std::move(*found) : leaf;
    mapped.path = dir->PathBeforeLeaf() + mapped.leaf;
    mapped.directory = dir->Token();
    return mapped;
}

HostName HostDirectoryOf(const DosName& directory) {
    if (directory.error != 0) return Refused(directory.error);
    if (DriveWithoutRoot(directory)) return Refused(ErrDriveNotAvailable);
    HostName mapped;
    if (HeldDirectory* dir = DirectoryOf(directory, directory.components.size())) {
        mapped.path = dir->Path();
        mapped.directory = dir->Token();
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
    name.leaf = entryName;
    return name;
}

HostName HostNameIn(const HostName& directory, const HostEntry& entry) {
    HostName name = HostNameIn(directory, entry.name);
    name.place = entry.place;
    return name;
}

int HostListDirectory(const HostName& directory, const HostEntryFilter& filter, std::vector<HostEntry>* found) {
    found->clear();
    HeldDirectory* dir = HeldDirectoryOf(directory.directory);
    const Listing* listing = dir != nullptr ? dir->CurrentListing() : nullptr;
    if (listing == nullptr) {
        // Not held (it could not be opened): read once, as it stands.
        const int dirFd = ::open(directory.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dirFd < 0 || !ReadDirectoryEntries(dirFd, nullptr, [&](std::string_view name, HostEntryKind kind) {
                if (PassesFilter(name, filter)) found->push_back(HostEntry{std::string(name), kind});
            })) {
            return errno == ENOENT ? ErrPathNotFound : PlatformErrorNumber(errno, directory.path);
        }
        return ErrNone;
    }
    const auto take = [&](const ListedEntry& entry) {
        found->push_back(HostEntry{entry.name, entry.kind, listing->PlaceOf(entry)});
    };
    if (filter.whole) {
        listing->ForEachNamed(filter.text, take);
    } else {
        listing->ForEachFramed(filter.text, filter.suffix, take);
    }
    return ErrNone;
}

std::string HostPathForReading(const HostName& name) { return Utf8Readable(name.path); }

std::string HostEntryForReading(std::string_view entryName) { return Utf8Readable(entryName); }

std::string HostFullPathForReading(const HostName& name) {
    std::string_view path = name.path;
    if (path.starts_with('/')) return Utf8Readable(path);
    while (path.starts_with("./")) path.remove_prefix(2);
    if (path == ".") path = {};
    std::string current(4096, '\0');
    if (::getcwd(current.data(), current.size()) == nullptr) return Utf8Readable(name.path);
    current.resize(std::char_traits<char>::length(current.c_str()));
    if (!path.empty()) Append(current, path);
    return Utf8Readable(current);
}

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
    return variable + " is set to " + Utf8Readable(*name.driveRoot) + ", which is not a directory here";
}

std::string_view HostNamesHelp() {
    return "Names are DOS names: \\ or / separate components, letter case is ignored\n"
           "for existing files, and a drive X: is the host directory in the\n"
           "environment variable DOS_DRIVE_X (e.g. DOS_DRIVE_C=/srv/bbs).\n";
}
