// The directories the POSIX names back end holds: the last few that names
// were found in, each open as a descriptor, with its listing (listing.h)
// once a name in it needed one, so that a run's many lists in one directory
// cost no walk of its path and no read of the directory each.
//
// Freshness, checked at every use, by times rather than change reports (a
// directory on a network file system is seen as a local one, whoever
// changes it):
// - a held directory is used only while one stat of its path still finds
//   it there; one replaced, moved or gone is dropped and found again;
// - its listing is read again when the directory's modification or change
//   time moved, and at its next use when it was read so soon after a change
//   that a further change could carry the same times;
// - the program's own creates and deletes (NoteOwnCreate, NoteRemoved)
//   keep it current without a read: the entry is added or taken away and
//   the directory's times after the change taken at once.
#pragma once

#include <sys/stat.h>

#include <time.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "host/dos_name.h"
#include "host/files.h"
#include "host/names.h"
#include "host/posix/listing.h"

// One held directory: the DOS directory part it was reached by, where that
// led on the host, and its listing.
class HeldDirectory {
public:
    // The directory open as `fd` at `hostPath`, reached by components
    // [0, count) of `name`; `opened` is its stat.
    HeldDirectory(const DosName& name, std::size_t count, std::string hostPath, HostFile fd,
                  const struct stat& opened, HostDirectoryToken token);

    const std::string& Path() const { return hostPath_; }
    // The path with the separator an entry's name follows.
    const std::string& PathBeforeLeaf() const { return pathBeforeLeaf_; }
    HostDirectoryToken Token() const { return token_; }
    int Descriptor() const { return static_cast<int>(fd_.Native()); }

    // True when components [0, count) of `name` are the way it was reached by.
    bool ReachedBy(const DosName& name, std::size_t count) const;
    // True when its path still leads to it.
    bool StillAtItsPath();

    // The listing, read again first when it may not be current; null when
    // the directory cannot be read.
    const Listing* CurrentListing();

    // The program's own create (a regular file) and removal of `leaf`, the
    // latter at `place` in the listing when that is known (not 0).
    void NoteCreated(const std::string& leaf);
    void NoteRemoved(const std::string& leaf, std::uint32_t place);

private:
    bool ListingCurrent() const;
    bool ReadListing();
    void RecordOwnChange();

    DosStart start_;
    std::string root_;
    std::vector<std::string> components_;

    std::string hostPath_;
    std::string pathBeforeLeaf_;
    HostFile fd_;
    HostDirectoryToken token_;
    dev_t device_;
    ino_t inode_;
    // The directory as the last check found it: what a listing is told
    // current by.
    struct Seen {
        struct timespec modified;
        struct timespec changed;
    };
    static Seen SeenIn(const struct stat& st) { return Seen{st.st_mtim, st.st_ctim}; }
    Seen seen_;

    bool listed_ = false;
    // The times the listing is true for: those it was read with, or those
    // after the program's own last change.
    struct timespec modified_ {};
    struct timespec changed_ {};
    // Read so soon after the directory changed that a further change could
    // carry the same times: read again at its next use.
    bool recent_ = false;
    Listing entries_;
};

// The held directory components [0, count) of `name` lead to, when it is
// held and still at its path (one that is not is dropped); null otherwise.
// A directory found is the most recently used.
HeldDirectory* FindHeldDirectory(const DosName& name, std::size_t count);

// Holds the directory at `hostPath` as the one those components lead to,
// dropping the least recently used of a full cache, in the innermost
// HostNamesOfRun; null when it cannot be opened or no run keeps names.
HeldDirectory* HoldDirectory(const DosName& name, std::size_t count, std::string hostPath);

// The held directory a token names; null when it is no longer held.
HeldDirectory* HeldDirectoryOf(HostDirectoryToken token);

// The descriptor of the held directory a token names, for the *at calls;
// -1 when none is held, and the name's whole path is used.
int HeldDescriptor(HostDirectoryToken token);

// The files back end's own create of a regular file (exclusively), taken
// into the listing of the name's directory; its removals it tells the held
// directory itself (NoteRemoved), which it has found for the removal.
void NoteOwnCreate(const HostName& name);
