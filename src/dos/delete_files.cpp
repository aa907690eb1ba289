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

// The entries of a pattern's directory that match its last component, of
// any kind, taken before anything is deleted: deleting changes the listing.
int ListMatches(std::string_view dosPattern, HostName* directory, std::vector<HostEntry>* matches) {
    const DosPattern parsed = ParseDosPattern(dosPattern);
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
    HostName directory;
    std::vector<HostEntry> matches;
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
    for (const HostEntry& entry : matches) {
        const HostName name = HostNameIn(directory, entry);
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
    std::string text(pattern.substr(0, 256));
    if (text.empty()) ErrorStop(ErrServiceLacks, text, where);
    if (text.back() == ':' || text.back() == '\\') text += "*.*";
    const int result = DeleteMatchingFiles(text, true);
    if (result != ErrNone) ErrorStop(result, text, where);
}
