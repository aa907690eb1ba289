// Deletion by pattern: every regular file or link of a directory whose name
// matches the pattern's last component, on top of the host's listing; and
// the delete service that ends the run when that fails.
#pragma once

#include <functional>
#include <source_location>
#include <string>
#include <string_view>
#include <vector>

#include "host/files.h"

// Deletes every regular file or symbolic link (the link itself) in the
// pattern's directory whose name matches its last component as
// WildcardMatch does. A file the running user may not write is read-only
// and not deleted. With stopAtRefusal the first refusal ends the deletion
// with 75, as the delete service does; without it refusals are passed over,
// as the purge does. Matches go in the directory's order. Returns 0, 53 when
// nothing matched (nor was refused), 76 when the directory is missing, 75 on
// a refusal, or the host's error.
//
// With `spared`, the entries it names are left alone: it is asked the name
// as the listing gives it, and for a name that differs from the one it
// answers for only in letter case, that name in small letters too, unless
// another match is spelt so exactly (a file system that ignores case keeps
// the spelling of an entry a rename replaced).
int DeleteMatchingFiles(std::string_view dosPattern, bool stopAtRefusal,
                        const std::function<bool(std::string_view name)>& spared = {});

// What DeleteMatchingFiles would do with each entry that matches the
// pattern, found without deleting anything.
enum class PlannedDeletion {
    Deleted,
    ReadOnly,               // a file the running user may not write
    DirectoryNotWritable,   // a file or link in a directory the user may not change
    NotAFile,               // a directory or another kind of entry
};
struct PlannedEntry {
    std::string name;   // as the listing gives it
    HostEntryKind kind = HostEntryKind::Other;
    PlannedDeletion fate = PlannedDeletion::Deleted;
    int refusal = 0;   // ReadOnly, DirectoryNotWritable: the error met (75, 70)
};
// Every entry of any kind matching the pattern, in the directory's order.
// Returns 0 (also when none matches), 76 when the directory is missing, the
// pattern's refusal or the host's error.
int PlanMatchingDeletion(std::string_view dosPattern, std::vector<PlannedEntry>* plan);

// The delete service: takes the first 256 characters of the pattern (an
// empty one is error 5), appends "*.*" to a pattern ending in ":" or "\",
// and deletes every match with stopAtRefusal, ending the run through the
// error stop on any failure (53 nothing matching, 76, 75, ...). Earlier
// matches stay deleted.
void DeleteFiles(std::string_view pattern,
                 std::source_location where = std::source_location::current());
