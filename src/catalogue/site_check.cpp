// The site check: each step of a run looked at in the run's order with the
// run's own rules, but only through questions that change nothing (the
// purge planned, the database opened for reading only, the lists' fate
// worked out from what the purge would leave), each step in a few lines.
#include "catalogue/site_check.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "catalogue/cd_groups.h"
#include "catalogue/cd_list_files.h"
#include "catalogue/site_config.h"
#include "dos/delete_files.h"
#include "dos/dos_names.h"
#include "dos/error_stop.h"
#include "dos/error_words.h"
#include "dos/number_text.h"
#include "filearea/file_area_record.h"
#include "filearea/file_area_store.h"
#include "host/cp437.h"
#include "host/error_numbers.h"
#include "host/files.h"
#include "host/names.h"
#include "host/process.h"

namespace {

constexpr std::size_t FirstFew = 5;

// Where a run would end: the first failure in the run's order.
struct RunEnd {
    int status = 0;
    std::string where;
};
RunEnd runEnd;

void EndRunAt(int status, std::string where) {
    if (runEnd.status == 0) runEnd = RunEnd{status, std::move(where)};
}

void Line(std::string text) {
    text += '\n';
    HostWriteStandardOutput(text);
}

// The parts are named first: GCC 12 warns falsely (-Wrestrict) at a literal
// joined to a temporary string.
std::string Quoted(std::string_view dosBytes) {
    const std::string readable = Cp437Readable(dosBytes);
    return "\"" + readable + "\"";
}

std::string ErrorText(int error) { return "error " + std::to_string(error) + " (" + std::string(ErrorWords(error)) + ")"; }

std::string Count(std::size_t n, std::string_view one, std::string_view many) {
    return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

// The first few items joined by spaces, and how many more there are.
std::string FirstOf(const std::vector<std::string>& items) {
    std::string text;
    for (std::size_t i = 0; i < items.size() && i < FirstFew; ++i) text += (i == 0 ? "" : " ") + items[i];
    if (items.size() > FirstFew) text += " and " + std::to_string(items.size() - FirstFew) + " more";
    return text;
}

// Where a DOS name leads on the host, and what is there.
struct Location {
    DosName parts;
    int error = 0;          // the name's or the host's error; 53 or 76 when nothing is there
    bool exists = false;
    HostEntryKind kind = HostEntryKind::Other;
    std::string words;      // the line's ending: "exists", or why not
};

// The first step of the name's way that is not there, in words.
std::string MissingStep(const DosName& parts) {
    DosName way = parts;
    way.components.clear();
    std::string previous;
    for (std::size_t i = 0; i <= parts.components.size(); ++i) {
        const HostName at = HostNameOf(way);
        HostEntryKind kind = HostEntryKind::Other;
        const int error = HostEntryKindOf(at, &kind);
        const std::string path = HostPathForReading(at);
        const std::string here = "\"" + path + "\"";
        if (error == ErrFileNotFound || error == ErrPathNotFound) {
            if (i == 0) return "missing: its start " + here + " does not exist";
            return "missing: no " + Quoted(parts.components[i - 1]) + " in " + previous;
        }
        if (error != ErrNone) return here + " cannot be looked at: " + ErrorText(error);
        if (i == parts.components.size()) break;
        if (kind != HostEntryKind::Directory) return "missing: " + here + " is not a directory";
        way.components.push_back(parts.components[i]);
        previous = here;
    }
    return "missing";
}

Location Locate(std::string_view dosName) {
    Location location;
    location.parts = ParseDosName(dosName);
    location.error = location.parts.error;
    if (location.error != ErrNone) {
        location.words = ": " + ErrorText(location.error);
        return location;
    }
    const HostName host = HostNameOf(location.parts);
    if (host.error != ErrNone) {
        location.error = host.error;
        location.words = ": " + ErrorText(host.error);
        if (host.error == ErrDriveNotAvailable) {
            location.words += ": DOS_DRIVE_" + std::string(1, location.parts.drive) + " is unset or empty";
        }
        return location;
    }
    location.words = " -> \"" + HostPathForReading(host) + "\": ";
    location.error = HostEntryKindOf(host, &location.kind);
    location.exists = location.error == ErrNone;
    if (location.exists) {
        location.words += location.kind == HostEntryKind::Directory ? "exists, a directory"
                          : location.kind == HostEntryKind::File    ? "exists"
                                                                    : "exists, not a file or directory";
    } else {
        location.words += MissingStep(location.parts);
    }
    return location;
}

// A directory as a run names it: an empty name is the root of the drive.
Text DirectoryName(const Text& name) { return name.empty() ? Text("\\") : name; }

// ---- the configuration ----------------------------------------------------

bool CheckCount(const SiteConfigLines& lines, const SiteConfig& site) {
    const bool fits = ToInt16(ParseNumber(lines.line3)).has_value();
    ClearPendingArithmeticError();   // a run never shows it on this path
    if (site.CdCount >= 1 && site.CdCount <= MaxCdCount) {
        Line("CD count: " + std::to_string(site.CdCount));
        return true;
    }
    if (fits) {
        Line("CD count: " + std::to_string(site.CdCount) + ", invalid: it must be 1 to " + std::to_string(MaxCdCount));
    } else {
        Line("CD count: invalid: line 3 reads as a number beyond -32768 to 32767");
    }
    EndRunAt(ExitInvalidConfig, "at the CD count, showing INVALID ROMLIST.CFG FILE!!! and touching nothing");
    return false;
}

// ---- the database -----------------------------------------------------------

struct Database {
    bool known = false;   // its CD numbers are known (none when it would be created)
    std::int64_t length = 0;
    std::vector<std::int16_t> cdNumbers;
};

Database CheckDatabase(const SiteConfig& site, bool runGoesOn) {
    Database database;
    SetStoreBaseDir(site.BaseDir);
    const Location base = Locate(DirectoryName(site.BaseDir));
    Line("base directory " + Quoted(site.BaseDir) + base.words);

    Text path;
    try {
        path = StorePath();
    } catch (const RunEnded& end) {
        Line("database: " + ErrorText(end.errorNumber) + ": the base directory is too long");
        EndRunAt(end.errorNumber, "opening FAREA.DAT, after the purge");
        return database;
    }
    const Location located = Locate(path);
    Line("database " + Quoted(path) + located.words);
    if (located.exists && located.kind == HostEntryKind::Directory) {
        EndRunAt(ErrAccessDenied, "opening FAREA.DAT, after the purge");
        return database;
    }
    if (!located.exists && located.error == ErrFileNotFound) {
        if (!runGoesOn) return database;
        // The run creates it empty in MWORK, which must allow that.
        DosName directory = located.parts;
        directory.components.pop_back();
        const int refusal = HostMayWriteDirectory(HostDirectoryOf(directory));
        if (refusal != ErrNone) {
            Line("  a run would create it empty, but may not: " + ErrorText(refusal));
            EndRunAt(refusal, "creating FAREA.DAT, after the purge");
            return database;
        }
        Line("  a run would create it empty: no records");
        database.known = true;
        return database;
    }
    if (!located.exists) {
        EndRunAt(located.error, "opening FAREA.DAT, after the purge");
        return database;
    }
    try {
        const StoreInspection inspection = InspectCdNumberSnapshot();
        database.known = true;
        database.length = inspection.length;
        database.cdNumbers = inspection.cdNumbers;
    } catch (const RunEnded& end) {
        Line("  cannot be read: " + ErrorText(end.errorNumber));
        EndRunAt(end.errorNumber, "reading FAREA.DAT, after the purge");
        return database;
    }
    std::string size = "  " + Count(static_cast<std::size_t>(database.length), "byte", "bytes") + ": " +
                       Count(database.cdNumbers.size(), "record", "records");
    if (const std::int64_t partial = database.length % static_cast<std::int64_t>(RecordLength); partial != 0) {
        size += " and a partial record of " + Count(static_cast<std::size_t>(partial), "byte", "bytes") +
                " after them, which is not read";
    }
    Line(size);
    return database;
}

void CheckRecords(const Database& database, int cdCount, const CdGroups& groups) {
    int lists = 0;
    int largest = 0;
    for (int cd = 1; cd <= cdCount; ++cd) {
        const std::size_t records = groups.RecordsOf(cd).size();
        if (records == 0) continue;
        ++lists;
        if (largest == 0 || records > groups.RecordsOf(largest).size()) largest = cd;
    }
    if (lists == 0) {
        Line("  lists: none of the " + std::to_string(cdCount) + " CDs would get one");
    } else {
        Line("  lists: " + std::to_string(lists) + " of " + std::to_string(cdCount) +
             " CDs would get one; the largest is CD " + std::to_string(largest) + " with " +
             Count(groups.RecordsOf(largest).size(), "record", "records"));
    }

    struct Kind {
        std::string name;
        std::vector<std::string> records;
    };
    Kind kinds[] = {{"CD 0", {}}, {"a CD below 0", {}}, {"a CD above " + std::to_string(cdCount), {}}};
    for (std::size_t i = 0; i < database.cdNumbers.size(); ++i) {
        const std::int16_t cd = database.cdNumbers[i];
        Kind* kind = cd == 0 ? &kinds[0] : cd < 0 ? &kinds[1] : cd > cdCount ? &kinds[2] : nullptr;
        if (kind != nullptr) kind->records.push_back(std::to_string(i + 1));
    }
    std::size_t onNoCd = 0;
    for (const Kind& kind : kinds) onNoCd += kind.records.size();
    Line("  records on no CD: " + std::to_string(onNoCd));
    for (const Kind& kind : kinds) {
        if (kind.records.empty()) continue;
        Line("    with " + kind.name + ": " + std::to_string(kind.records.size()) + " (" +
             (kind.records.size() == 1 ? "record " : "records ") + FirstOf(kind.records) + ")");
    }
}

// ---- the list directory, the purge and the lists ------------------------------

struct ListDirectory {
    Location location;
    int writeRefusal = 0;   // 0 when lists may be created and removed in it
    // The entries the purge would leave, by their name in small letters:
    // those a list's name would find.
    std::unordered_multimap<std::string, PlannedEntry> left;
};

std::string Lowered(std::string_view name) {
    std::string lowered(name);
    for (char& c : lowered) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return lowered;
}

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
            if (entry.fate != PlannedDeletion::Deleted) dir.left.emplace(Lowered(entry.name), std::move(entry));
        }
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

// What the purge left under a list's name, as the name would find it: the
// exact name (lists are named in small letters), else the first in byte
// order; null when nothing.
const PlannedEntry* LeftUnder(const ListDirectory& dir, const std::string& name) {
    auto [at, end] = dir.left.equal_range(name);
    const PlannedEntry* found = nullptr;
    for (; at != end; ++at) {
        const PlannedEntry& entry = at->second;
        if (entry.name == name) return &entry;
        if (found == nullptr || entry.name < found->name) found = &entry;
    }
    return found;
}

// The error CreateList would meet for a list of this name, 0 when none.
int CreateRefusal(const ListDirectory& dir, const std::string& name) {
    if (const PlannedEntry* entry = LeftUnder(dir, name)) {
        if (entry->kind == HostEntryKind::Directory) return ErrAccessDenied;
        if (entry->kind == HostEntryKind::Other) return ErrDriveNotAvailable;   // a FIFO nobody reads
        return entry->fate == PlannedDeletion::ReadOnly ? entry->refusal : ErrNone;
    }
    const Location& at = dir.location;
    if (!at.exists) return at.error == ErrFileNotFound ? ErrPathNotFound : at.error;
    if (at.kind != HostEntryKind::Directory) return ErrPathNotFound;
    return dir.writeRefusal;
}

void CheckLists(const SiteConfig& site, const ListDirectory& dir, const CdGroups& groups) {
    for (int cd = 1; cd <= site.CdCount; ++cd) {
        const std::string listName = "cd" + std::to_string(cd) + ".lst";
        const std::string where = "at CD " + std::to_string(cd) + " (" + listName + "), after the purge";
        Text name;
        try {
            name = ListFileName(site.ListDir, cd);
        } catch (const RunEnded& end) {
            EndRunAt(end.errorNumber, where);
            return;
        }
        int refusal = ParseDosName(name).error;
        if (refusal == ErrNone && dir.location.error == ErrDriveNotAvailable) refusal = ErrDriveNotAvailable;
        if (refusal == ErrNone) refusal = CreateRefusal(dir, listName);
        if (refusal != ErrNone) {
            EndRunAt(refusal, where);
            return;
        }
        // A list that would stay empty is removed again, which the
        // directory must allow.
        if (groups.RecordsOf(cd).empty() && dir.writeRefusal != ErrNone) {
            EndRunAt(dir.writeRefusal, "at CD " + std::to_string(cd) + " (" + listName +
                                           ", empty and removed again), after the purge");
            return;
        }
    }
}

}  // namespace

int RunSiteCheck() {
    runEnd = RunEnd{};
    SiteConfigLines lines;
    try {
        lines = ReadSiteConfigLines();
    } catch (const RunEnded& end) {
        Line("romlist.cfg: " + ErrorText(end.errorNumber));
        EndRunAt(end.errorNumber, "reading romlist.cfg, touching nothing");
    }
    if (runEnd.status == 0) {
        Line("romlist.cfg line 1: " + Quoted(lines.line1));
        Line("romlist.cfg line 2: " + Quoted(lines.line2));
        Line("romlist.cfg line 3: " + Quoted(lines.line3));
        const SiteConfig site = SiteConfigOf(lines);
        const bool valid = CheckCount(lines, site);
        const Database database = CheckDatabase(site, valid);
        const CdGroups groups = GroupByCd(database.cdNumbers, valid ? site.CdCount : 0);
        if (valid && database.known) CheckRecords(database, site.CdCount, groups);
        const ListDirectory dir = CheckListDirectory(site, valid);
        if (valid && runEnd.status == 0) CheckLists(site, dir, groups);
    }
    CloseAllFiles();
    if (runEnd.status == 0) {
        Line("outcome: a run would go through: exit status 0");
    } else if (runEnd.status == ExitInvalidConfig) {
        Line("outcome: a run would end " + runEnd.where + ": exit status 1");
    } else {
        Line("outcome: a run would stop with " + ErrorText(runEnd.status) + " " + runEnd.where + ": exit status " +
             std::to_string(runEnd.status));
    }
    return runEnd.status;
}
