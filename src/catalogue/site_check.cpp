// The site check: each step of a run looked at in the run's order with the
// run's own rules, but only through questions that change nothing (the
// configuration read by the run's reader, the database opened for reading
// only, the purge planned, each list's create asked of the host as it would
// find the directory after the purge, the old lists read and compared with
// the new), each step in a few lines, and warnings for the mistakes a site
// moved from DOS is prone to.
#include "catalogue/site_check.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "catalogue/cd_groups.h"
#include "catalogue/cd_list_files.h"
#include "catalogue/site_config.h"
#include "catalogue/site_words.h"
#include "dos/delete_files.h"
#include "dos/dos_names.h"
#include "dos/error_stop.h"
#include "dos/error_words.h"
#include "dos/file_handles.h"
#include "dos/number_text.h"
#include "filearea/file_area_record.h"
#include "filearea/file_area_store.h"
#include "host/ascii_case.h"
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
    int cd = 0;   // the CD whose list it stops at, 0 when not at a list

    void At(int error, std::string place, int atCd = 0) {
        if (status == 0) *this = RunEnd{error, std::move(place), atCd};
    }
};

// Every stop of a run leaves the lists as they were.
constexpr std::string_view ChangingNoList = ", changing no list";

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
    for (std::size_t i = 0; i < items.size() && i < FirstFew; ++i) {
        if (i != 0) text += ' ';
        text += items[i];
    }
    if (items.size() > FirstFew) text += " and " + std::to_string(items.size() - FirstFew) + " more";
    return text;
}

void Warn(const std::string& text) { Line("warning: " + text); }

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
            // The cure the run's explanation gives.
            if (const std::string cure = HostCureFor(location.parts, host.error); !cure.empty()) {
                location.words += " (" + cure + ")";
            }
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

void WarnOfConfigBytes(std::string_view bytes) {
    if (bytes.starts_with("\xEF\xBB\xBF")) {
        Warn("romlist.cfg starts with a UTF-8 byte order mark (EF BB BF, as some Windows editors save it), which a "
             "run skips");
    }
    if (HasLfOnlyLineEnds(bytes)) {
        Warn("romlist.cfg has lines ended by LF alone; a run, like DOS, ends a line only at CR LF: save it "
             "with CR LF line ends");
    }
}

// The names of lines 1 and 2 as a run takes them: a space at the end is part
// of the name, and UTF-8 without the mark is read as code page 437 first.
void WarnOfNames(const SiteConfigLines& lines, const SiteConfig& site) {
    const struct {
        int line;
        const Text& name;
    } names[] = {{1, site.BaseDir}, {2, site.ListDir}};
    for (const auto& [line, name] : names) {
        const std::string at = "romlist.cfg line " + std::to_string(line) + " " + Quoted(name);
        if (name.ends_with(' ')) Warn(at + " ends in a space, which a run takes as part of the name");
        if (!lines.byteOrderMark && IsUtf8BeyondAscii(name)) {
            Warn(at + " is UTF-8 without a byte order mark: a run reads it as code page 437, and a name not "
                      "found so as UTF-8, \"" + std::string(name) + "\"; save romlist.cfg in code page 437, or "
                      "as UTF-8 with the mark, for one reading");
        }
    }
}

bool CheckCount(const SiteConfigLines& lines, const SiteConfig& site, RunEnd& end) {
    std::size_t numberEnd = 0;
    const bool fits = ToInt16(ParseNumber(lines.line3, &numberEnd)).has_value();
    ClearPendingArithmeticError();   // a run never shows it on this path
    const std::string_view before = std::string_view(lines.line3).substr(0, numberEnd);
    const std::string_view after = std::string_view(lines.line3).substr(numberEnd);
    if (after.find_first_not_of(" \t\n") != std::string_view::npos) {
        const std::string readAs =
            fits ? "as " + std::to_string(site.CdCount) : "as a number beyond -32768 to 32767";
        Warn("romlist.cfg line 3 " + Quoted(lines.line3) +
             (before.find_first_not_of(" \t\n") == std::string_view::npos ? " does not start with a number"
                                                                          : " has text after its number") +
             ": a run reads the CD count " + readAs);
    }
    if (site.CdCount >= 1 && site.CdCount <= MaxCdCount) {
        Line("CD count: " + std::to_string(site.CdCount));
        return true;
    }
    if (fits) {
        Line("CD count: " + std::to_string(site.CdCount) + ", invalid: it must be 1 to " + std::to_string(MaxCdCount));
    } else {
        Line("CD count: invalid: line 3 reads as a number beyond -32768 to 32767");
    }
    end.At(ExitInvalidConfig, "at the CD count, showing INVALID ROMLIST.CFG FILE!!! and touching nothing");
    return false;
}

// ---- the database -----------------------------------------------------------

struct Database {
    bool known = false;   // its CD numbers are known (none when it would be created)
    std::int64_t length = 0;
    std::vector<std::int16_t> cdNumbers;
};

// A run opens and reads the database before its lists: where that fails,
// it changes no list.
Database CheckDatabase(const SiteConfig& site, bool runGoesOn, RunEnd& end) {
    Database database;
    SetStoreBaseDir(site.BaseDir);
    const Location base = Locate(DirectoryName(site.BaseDir));
    Line("base directory " + Quoted(site.BaseDir) + base.words);

    Text path;
    try {
        path = StorePath();
    } catch (const RunEnded& ended) {
        Line("database: " + ErrorText(ended.errorNumber) + ": the base directory is too long");
        end.At(ended.errorNumber, "opening FAREA.DAT" + std::string(ChangingNoList));
        return database;
    }
    const Location located = Locate(path);
    Line("database " + Quoted(path) + located.words);
    if (!runGoesOn) return database;
    if (located.exists && located.kind == HostEntryKind::Directory) {
        end.At(ErrAccessDenied, "opening FAREA.DAT" + std::string(ChangingNoList));
        return database;
    }
    if (!located.exists) {
        if (const std::string cure = DatabaseCure(site, located.error); !cure.empty()) Line("  " + cure);
        end.At(located.error, "opening FAREA.DAT" + std::string(ChangingNoList));
        return database;
    }
    try {
        CdNumberSnapshot snapshot = ReadCdNumberSnapshot();
        database.known = true;
        database.length = snapshot.length;
        database.cdNumbers = std::move(snapshot.cdNumbers);
    } catch (const RunEnded& ended) {
        Line("  cannot be read: " + ErrorText(ended.errorNumber));
        end.At(ended.errorNumber, "reading FAREA.DAT" + std::string(ChangingNoList));
        return database;
    }
    std::string size = "  " + Count(static_cast<std::size_t>(database.length), "byte", "bytes") + ": " +
                       Count(database.cdNumbers.size(), "record", "records");
    if (const std::int64_t partial = database.length % static_cast<std::int64_t>(RecordLength); partial != 0) {
        size += " and a partial record of " + Count(static_cast<std::size_t>(partial), "byte", "bytes") +
                " after them, which is not read";
    }
    Line(size);
    if (database.cdNumbers.empty()) Warn(NoRecordWords(path, database.length));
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

// The entries of the list directory that the purge's patterns match, by
// their name in small letters: those a list's name would find.
using Entries = std::unordered_multimap<std::string, PlannedEntry>;

struct ListDirectory {
    Location location;
    int writeRefusal = 0;   // 0 when lists may be created and removed in it
    Entries matched;        // what the purge finds, deleted or not
    Entries left;           // what the purge would leave
};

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

// The entry under a list's name, as the name would find it: the exact name
// (lists are named in small letters), else the first in byte order; null
// when none.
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

// ---- the lists compared with the old ones -------------------------------------

// The record numbers of an old list's bytes read leniently (CR LF or LF
// alone after each, a final end-of-file byte), ascending; false when they
// are not lines of numbers.
bool RecordsIn(std::string_view bytes, std::vector<std::int64_t>* records) {
    if (bytes.ends_with('\x1a')) bytes.remove_suffix(1);
    while (!bytes.empty()) {
        const std::size_t lineEnd = bytes.find('\n');
        if (lineEnd == std::string_view::npos) return false;
        std::string_view line = bytes.substr(0, lineEnd);
        bytes.remove_prefix(lineEnd + 1);
        if (line.ends_with('\r')) line.remove_suffix(1);
        // Digits alone: from_chars also takes a minus sign, and "-0" is no record.
        if (line.empty() || line.front() < '0' || line.front() > '9') return false;
        std::int64_t record = 0;
        const auto [stop, error] = std::from_chars(line.data(), line.data() + line.size(), record);
        if (error != std::errc() || stop != line.data() + line.size()) return false;
        records->push_back(record);
    }
    std::sort(records->begin(), records->end());
    records->erase(std::unique(records->begin(), records->end()), records->end());
    return true;
}

// The bytes of an entry of the list directory, read once.
int ReadOld(const ListDirectory& dir, const std::string& entryName, std::string* bytes) {
    HostFile file;
    const int error =
        HostOpenExisting(HostNameIn(HostDirectoryOf(dir.location.parts), entryName), HostAccess::Read, &file);
    if (error != ErrNone) return error;
    char block[4096];
    for (;;) {
        const HostTransfer read = HostRead(file, block, sizeof block);
        if (read.error != ErrNone) return read.error;
        bytes->append(block, read.count);
        if (read.count < sizeof block) return ErrNone;
    }
}

std::string RecordsText(const std::vector<std::string>& records) {
    if (records.empty()) return "none";
    return std::to_string(records.size()) + " (" + FirstOf(records) + ")";
}

// The lists a run would write beside the old ones under their names: the
// same bytes, changed, new, or gone (an old list whose CD gets none now).
void CompareLists(const SiteConfig& site, const ListDirectory& dir, const CdGroups& groups) {
    std::size_t same = 0;
    std::vector<std::string> changed, added, gone, told;
    std::unordered_set<const PlannedEntry*> claimed;
    for (int cd = 1; cd <= site.CdCount; ++cd) {
        const std::string listName = "cd" + std::to_string(cd) + ".lst";
        const std::span<const std::int32_t> records = groups.RecordsOf(cd);
        const PlannedEntry* old = Under(dir.matched, listName);
        if (old != nullptr && old->kind != HostEntryKind::File) old = nullptr;
        if (old != nullptr) claimed.insert(old);
        if (records.empty()) {
            if (old != nullptr) gone.push_back(HostEntryForReading(old->name));
            continue;
        }
        if (old == nullptr) {
            added.push_back(listName);
            continue;
        }
        std::string bytes, written;
        for (const std::int32_t record : records) written += std::to_string(record) + "\r\n";
        const std::string oldName = HostEntryForReading(old->name);
        if (const int error = ReadOld(dir, old->name, &bytes); error != ErrNone) {
            changed.push_back(oldName);
            told.push_back(oldName + " cannot be read to compare it: " + ErrorText(error));
            continue;
        }
        if (bytes == written) {
            ++same;
            continue;
        }
        changed.push_back(oldName);
        std::vector<std::int64_t> oldRecords;
        const bool readable = RecordsIn(bytes, &oldRecords);
        std::string oldForm;
        for (const std::int64_t record : oldRecords) oldForm += std::to_string(record) + "\r\n";
        if (!readable || oldForm != bytes) {
            told.push_back(oldName + ": its old bytes are not lines of record numbers as this program writes them "
                                     "(digits, then CR LF)");
        }
        if (!readable) continue;
        std::vector<std::string> gained, lost;
        std::size_t o = 0;
        for (const std::int32_t record : records) {
            for (; o < oldRecords.size() && oldRecords[o] < record; ++o) lost.push_back(std::to_string(oldRecords[o]));
            if (o < oldRecords.size() && oldRecords[o] == record) ++o;
            else gained.push_back(std::to_string(record));
        }
        for (; o < oldRecords.size(); ++o) lost.push_back(std::to_string(oldRecords[o]));
        told.push_back(gained.empty() && lost.empty()
                           ? listName + " would change: the same records, written as this program writes them"
                           : listName + " would change: records gained: " + RecordsText(gained) +
                                 "; records lost: " + RecordsText(lost));
    }
    // Old lists of no CD of this count that the purge deletes.
    for (const auto& [lowered, entry] : dir.matched) {
        if (entry.kind != HostEntryKind::File || entry.fate != PlannedDeletion::Deleted) continue;
        if (!claimed.contains(&entry)) gone.push_back(HostEntryForReading(entry.name));
    }
    std::sort(gone.begin(), gone.end());
    Line("compared with the old lists: " + std::to_string(same) + " the same, " + std::to_string(changed.size()) +
         " changed, " + std::to_string(added.size()) + " new, " + std::to_string(gone.size()) + " gone");
    for (const std::string& line : told) Line("  " + line);
    if (!added.empty()) Line("  new: " + FirstOf(added));
    if (!gone.empty()) Line("  gone: " + FirstOf(gone));
    if (changed.empty() && added.empty() && gone.empty()) Line("  the run would write every list as it is now");
}

}  // namespace

int RunSiteCheck() {
    RunEnd end;
    SiteConfigLines lines;
    try {
        lines = ReadSiteConfigLines();
    } catch (const RunEnded& ended) {
        Line("romlist.cfg: " + ErrorText(ended.errorNumber));
        end.At(ended.errorNumber, "reading romlist.cfg, touching nothing");
    }
    WarnOfConfigBytes(SiteConfigStart());
    if (end.status == 0) {
        Line("romlist.cfg line 1: " + Quoted(lines.line1));
        Line("romlist.cfg line 2: " + Quoted(lines.line2));
        Line("romlist.cfg line 3: " + Quoted(lines.line3));
        const SiteConfig site = SiteConfigOf(lines);
        WarnOfNames(lines, site);
        const bool valid = CheckCount(lines, site, end);
        const Database database = CheckDatabase(site, valid, end);
        const CdGroups groups = GroupByCd(database.cdNumbers, valid ? site.CdCount : 0);
        if (valid && database.known) CheckRecords(database, site.CdCount, groups);
        const bool purged = valid && end.status == 0;
        const ListDirectory dir = CheckListDirectory(site, purged);
        if (purged) {
            CheckLists(site, dir, groups, end);
            CompareLists(site, dir, groups);
        }
    }
    CloseAllFiles();
    if (end.status == 0) {
        Line("outcome: a run would go through: exit status 0");
    } else if (end.status == ExitInvalidConfig) {
        Line("outcome: a run would end " + end.where + ": exit status 1");
    } else {
        Line("outcome: a run would stop with " + ErrorText(end.status) + " " + end.where + ": exit status " +
             std::to_string(end.status));
    }
    return end.status;
}
