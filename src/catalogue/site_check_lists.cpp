// The list directory as the site check tells it: the purge planned, not
// done, and each list's create asked of the host as it would find the
// directory after the purge.
#include "catalogue/site_check_lists.h"

#include <algorithm>
#include <string_view>
#include <utility>
#include <vector>

#include "catalogue/cd_list_files.h"
#include "dos/dos_names.h"
#include "dos/error_stop.h"
#include "host/ascii_case.h"
#include "host/error_numbers.h"
#include "host/files.h"
#include "host/names.h"

namespace site_check {

namespace {

// What the run's create of a list would meet after the purge, asked of the
// host: for an entry the purge leaves, that entry; for one it deletes, a new
// file in the directory; for none, the name as it is.
int CreateRefusal(const ListDirectory& dir, const std::string& listName, const DosName& list) {
    if (const PlannedEntry* entry = Under(dir.left, listName)) {
        return HostCreateRefusal(HostNameIn(HostDirectoryOf(dir.location.parts), entry->name));
    }
    if (Under(dir.matched, listName) != nullptr) return HostMayWriteDirectory(HostDirectoryOf(dir.location.parts));
    const HostName host = HostNameOf(list);
    return host.error != ErrNone ? host.error : HostCreateRefusal(host);
}

}  // namespace

ListDirectory CheckListDirectory(const SiteConfig& site, bool purged) {
    ListDirectory dir;
    dir.location = Locate(DirectoryName(site.ListDir));
    const Location& at = dir.location;
    std::string words = at.words;
    if (at.exists && at.kind == HostEntryKind::Directory) {
        dir.writeRefusal = HostMayWriteDirectory(HostDirectoryOf(at.parts));
        words += dir.writeRefusal == ErrNone ? ", writable" : ", not writable: " + ErrorText(dir.writeRefusal);
    }
    Line("list directory " + Quoted(site.ListDir) + words);

    std::vector<std::string> deleted, readOnly, locked, notFiles;
    for (int d = 1; d <= 9; ++d) {
        std::vector<PlannedEntry> plan;
        if (PlanMatchingDeletion(PurgePattern(site.ListDir, d), &plan) != ErrNone) continue;
        for (PlannedEntry& entry : plan) {
            std::vector<std::string>* shown = entry.fate == PlannedDeletion::Deleted        ? &deleted
                                              : entry.fate == PlannedDeletion::ReadOnly     ? &readOnly
                                              : entry.fate == PlannedDeletion::NotAFile     ? &notFiles
                                                                                            : &locked;
            shown->push_back(HostEntryForReading(entry.name));
            if (entry.fate != PlannedDeletion::Deleted) dir.left.emplace(FoldedAscii(entry.name), entry);
            dir.matched.emplace(FoldedAscii(entry.name), std::move(entry));
        }
    }
    // What a run that was killed left of its own, which a run removes first.
    std::vector<PlannedEntry> leftovers;
    std::vector<std::string> leftoverNames;
    if (PlanMatchingDeletion(LeftoverPattern(site.ListDir), &leftovers) == ErrNone) {
        for (const PlannedEntry& entry : leftovers)
            if (IsNewListName(entry.name)) leftoverNames.push_back(HostEntryForReading(entry.name));
    }
    if (!leftoverNames.empty()) {
        std::sort(leftoverNames.begin(), leftoverNames.end());
        Warn("the list directory holds " + Count(leftoverNames.size(), "list", "lists") +
             " a run that was killed left unfinished (" + FirstOf(leftoverNames) +
             "); a run removes them before anything else");
    }
    if (!purged) {
        Line("  purge: none, a run ends before it");
        return dir;
    }
    for (auto* names : {&deleted, &readOnly, &locked, &notFiles}) std::sort(names->begin(), names->end());
    if (deleted.empty()) {
        Line("  purge: would delete no old list");
    } else {
        Line("  purge: would delete " + Count(deleted.size(), "old list", "old lists") + ": " + FirstOf(deleted));
    }
    const auto leave = [](const std::vector<std::string>& names, std::string_view one, std::string_view many) {
        if (!names.empty()) Line("  purge: would leave " + Count(names.size(), one, many) + ": " + FirstOf(names));
    };
    leave(readOnly, "read-only file", "read-only files");
    leave(locked, "file it may not remove from the directory", "files it may not remove from the directory");
    leave(notFiles, "entry that is not a file", "entries that are not files");
    return dir;
}

const PlannedEntry* Under(const Entries& entries, const std::string& name) {
    auto [at, end] = entries.equal_range(name);
    const PlannedEntry* found = nullptr;
    for (; at != end; ++at) {
        const PlannedEntry& entry = at->second;
        if (entry.name == name) return &entry;
        if (found == nullptr || entry.name < found->name) found = &entry;
    }
    return found;
}

void CheckLists(const SiteConfig& site, const ListDirectory& dir, const CdGroups& groups, RunEnd& end) {
    for (int cd = 1; cd <= site.CdCount; ++cd) {
        const std::string listName = "cd" + std::to_string(cd) + ".lst";
        const std::string where = "at CD " + std::to_string(cd) + " (" + listName + ")" + std::string(ChangingNoList);
        Text name;
        try {
            name = ListFileName(site.ListDir, cd);
        } catch (const RunEnded& ended) {
            end.At(ended.errorNumber, where, cd);
            return;
        }
        const DosName list = ParseDosName(name);
        const int refusal = list.error != ErrNone ? list.error : CreateRefusal(dir, listName, list);
        if (refusal != ErrNone) {
            end.At(refusal, where, cd);
            return;
        }
        // A list with records is written beside its name first, which the
        // directory must allow.
        if (!groups.RecordsOf(cd).empty() && dir.writeRefusal != ErrNone) {
            end.At(dir.writeRefusal, where, cd);
            return;
        }
    }
}

}  // namespace site_check
