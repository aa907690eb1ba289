// Deletion by pattern over the host's directory listing, and the delete
// service that ends the run on failure.
#include "dos/delete_files.h"

#include <algorithm>
#include <string>
#include <vector>

#include "dos/dos_names.h"
#include "dos/error_stop.h"
#include "dos/wildcard.h"
#include "host/ascii_case.h"
#include "host/error_numbers.h"
#include "host/files.h"
#include "host/names.h"

namespace {

bool IsFileOrLink(HostEntryKind kind) { return kind == HostEntryKind::File || kind == HostEntryKind::Link; }

// The last pattern taken apart, kept for the next: an empty list's removal
// follows the create of the same name, and the purge's patterns share their
// directory. Of a pattern whose text before its last component is that of
// the one before, only the drive's root is taken again (as the environment
// has it now) and the last component taken as it is.
class KeptPattern {
public:
    const DosPattern& Parse(std::string_view text) {
        if (!directoryText_.empty() && text.starts_with(directoryText_)) {
            const std::string_view leaf = text.substr(directoryText_.size());
            if (TakenAsItIs(leaf)) {
                if (parsed_.directory.start == DosStart::Drive) {
                    parsed_.directory.driveRoot = ParseDosPattern(text.substr(0, 2)).directory.driveRoot;
                }
                parsed_.pattern.assign(leaf);
                return parsed_;
            }
        }
        parsed_ = ParseDosPattern(text);
        directoryText_.clear();
        if (parsed_.directory.error == 0) {
            // The last component, unless it was empty and stands as "*".
            const std::size_t leafAt = text.ends_with(parsed_.pattern) ? text.size() - parsed_.pattern.size()
                                                                        : text.size();
            directoryText_.assign(text.substr(0, leafAt));
        }
        return parsed_;
    }

private:
    // A last component taken as it is: not empty (that is "*"), and without
    // a separator (it would be a directory) or a NUL (refused). A loop of
    // its own: find_first_of looks for each byte in the set with a call.
    static bool TakenAsItIs(std::string_view leaf) {
        for (const char c : leaf) {
            if (c == '\\' || c == '/' || c == '\0') return false;
        }
        return !leaf.empty();
    }

    std::string directoryText_;   // empty: nothing kept
    DosPattern parsed_;
};

// The entries of a pattern's directory that match its last component, of
// any kind, taken before anything is deleted: deleting changes the listing.
int ListMatches(std::string_view dosPattern, HostName* directory, std::vector<HostEntry>* matches) {
    static KeptPattern kept;
    const DosPattern& parsed = kept.Parse(dosPattern);
    if (parsed.directory.error != 0) return parsed.directory.error;
    *directory = HostDirectoryOf(parsed.directory);
    if (directory->error != 0) return directory->error;

    // A pattern without wildcards is looked up, and "head*tail" is the
    // listing's filter; another is matched against the names that begin as
    // every match of it must.
    const Wildcard wildcard(parsed.pattern);
    const bool wild = wildcard.Wild();
    const HostEntryFilter filter = !wild                 ? HostEntryFilter{parsed.pattern, true, {}}
                                   : wildcard.ByItsEnds() ? HostEntryFilter{wildcard.Head(), false, wildcard.Tail()}
                                                          : HostEntryFilter{WildcardPrefix(parsed.pattern), false, {}};
    if (const int error = HostListDirectory(*directory, filter, matches); error != 0) return error;
    if (!wild || wildcard.ByItsEnds()) return ErrNone;
    std::erase_if(*matches, [&](const HostEntry& entry) { return !wildcard.Matches(entry.name); });
    return ErrNone;
}

}  // namespace

namespace {

// Whether `spared` names the entry: as spelt, or in small letters when no
// other match is spelt so.
bool IsSpared(const HostEntry& entry, const std::vector<HostEntry>& matches,
              const std::function<bool(std::string_view)>& spared) {
    if (spared(entry.name)) return true;
    const std::string folded = FoldedAscii(entry.name);
    if (folded == entry.name || !spared(folded)) return false;
    return std::none_of(matches.begin(), matches.end(), [&](const HostEntry& other) { return other.name == folded; });
}

}  // namespace

int DeleteMatchingFiles(std::string_view dosPattern, bool stopAtRefusal,
                        const std::function<bool(std::string_view)>& spared) {
    // The storage of the matches and of each one's name is kept from call to
    // call: a purge takes thousands of entries through it.
    HostName directory;
    static std::vector<HostEntry> matches;
    if (const int error = ListMatches(dosPattern, &directory, &matches); error != 0) return error;
    std::erase_if(matches, [](const HostEntry& entry) { return !IsFileOrLink(entry.kind); });
    if (spared) {
        std::vector<bool> keep(matches.size());
        for (std::size_t i = 0; i < matches.size(); ++i) keep[i] = IsSpared(matches[i], matches, spared);
        std::size_t i = 0;
        std::erase_if(matches, [&](const HostEntry&) { return keep[i++]; });
    }
    if (matches.empty()) return ErrFileNotFound;

    int refusal = ErrNone;
    bool deleted = false;
    static HostName name;
    for (const HostEntry& entry : matches) {
        HostNameIn(directory, entry, &name);
        // A read-only file is never deleted. An entry that has gone or
        // stopped being a file meanwhile is passed over.
        int error = HostMayWrite(name);
        if (error == ErrNone) error = HostDelete(name);
        if (error == ErrFileNotFound) continue;
        if (error == ErrNone) {
            deleted = true;
            continue;
        }
        if (refusal == ErrNone) refusal = error;
        if (stopAtRefusal) break;
    }
    if (deleted) HostDeletionsDone(directory);
    if (refusal != ErrNone) return refusal;
    return deleted ? ErrNone : ErrFileNotFound;
}

int PlanMatchingDeletion(std::string_view dosPattern, std::vector<PlannedEntry>* plan) {
    plan->clear();
    HostName directory;
    std::vector<HostEntry> matches;
    if (const int error = ListMatches(dosPattern, &directory, &matches); error != 0) return error;
    const int directoryRefusal = matches.empty() ? ErrNone : HostMayWriteDirectory(directory);
    for (HostEntry& entry : matches) {
        PlannedEntry planned{std::move(entry.name), entry.kind, PlannedDeletion::NotAFile, ErrNone};
        if (IsFileOrLink(planned.kind)) {
            const int mayWrite = HostMayWrite(HostNameIn(directory, planned.name));
            if (mayWrite == ErrFileNotFound) continue;   // gone meanwhile
            if (mayWrite != ErrNone) {
                planned.fate = PlannedDeletion::ReadOnly;
                planned.refusal = mayWrite;
            } else if (directoryRefusal != ErrNone) {
                planned.fate = PlannedDeletion::DirectoryNotWritable;
                planned.refusal = directoryRefusal;
            } else {
                planned.fate = PlannedDeletion::Deleted;
            }
        }
        plan->push_back(std::move(planned));
    }
    return ErrNone;
}

void DeleteFiles(std::string_view pattern, std::source_location where) {
    static std::string text;   // its storage kept: each empty list is removed so
    text.assign(pattern.substr(0, 256));
    if (text.empty()) ErrorStop(ErrServiceLacks, text, where);
    if (text.back() == ':' || text.back() == '\\') text += "*.*";
    const int result = DeleteMatchingFiles(text, true);
    if (result != ErrNone) ErrorStop(result, text, where);
}
