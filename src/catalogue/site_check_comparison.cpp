// The old lists read once each and compared with the records a run would
// write in their place.
#include "catalogue/site_check_comparison.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "catalogue/site_check_report.h"
#include "host/error_numbers.h"
#include "host/files.h"
#include "host/names.h"

namespace site_check {

namespace {

// The record numbers of an old list's bytes read leniently (CR LF or LF
// alone after each, a final end-of-file byte), ascending; false when they
// are not lines of numbers.
bool RecordsIn(std::string_view bytes, std::vector<std::int64_t>* records) {
    // Taken off before the loop, since a lone end-of-file byte after the last CR LF would be a
    // piece without LF and make the whole list unreadable.
    if (bytes.ends_with('\x1a')) bytes.remove_suffix(1);
    while (!bytes.empty()) {
        const std::size_t lineEnd = bytes.find('\n');
        // Bytes after the last LF refuse the whole list: "1", CR LF, "2" gives false with 1
        // already in `records`, so the caller compares records only on true.
        if (lineEnd == std::string_view::npos) return false;
        std::string_view line = bytes.substr(0, lineEnd);
        bytes.remove_prefix(lineEnd + 1);
        if (line.ends_with('\r')) line.remove_suffix(1);
        // Digits alone: from_chars also takes a minus sign, and "-0" is no record.
        if (line.empty() || line.front() < '0' || line.front() > '9') return false;
        std::int64_t record = 0;
        const auto [stop, error] = std::from_chars(line.data(), line.data() + line.size(), record);
        // The number must fill its line: "12a" and "12 " stop early, and a number beyond 64 bits
        // comes back as an error.
        if (error != std::errc() || stop != line.data() + line.size()) return false;
        records->push_back(record);
    }
    // CompareLists walks these beside the new records in one pass, which needs them ascending and
    // without repeats: 3, 1, 3 becomes 1, 3.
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
        // A block not filled is the end of the file; a list of exactly 4096 bytes takes a second
        // read, of 0 bytes.
        if (read.count < sizeof block) return ErrNone;
    }
}

std::string RecordsText(const std::vector<std::string>& records) {
    if (records.empty()) return "none";
    return std::to_string(records.size()) + " (" + FirstOf(records) + ")";
}

}  // namespace

// Needs a valid count, as RecordsOf indexes by CD; RunSiteCheck calls it only then. The lines
// about single lists are gathered in `told` because the totals, known only at the end, are printed
// before them.
void CompareLists(const SiteConfig& site, const ListDirectory& dir, const CdGroups& groups) {
    std::size_t same = 0;
    std::vector<std::string> changed, added, gone, told;
    std::unordered_set<const PlannedEntry*> claimed;
    for (int cd = 1; cd <= site.CdCount; ++cd) {
        const std::string listName = "cd" + std::to_string(cd) + ".lst";
        const std::span<const std::int32_t> records = groups.RecordsOf(cd);
        const PlannedEntry* old = Under(dir.matched, listName);
        // Only a plain file counts as an old list; with a link or a directory under the name, a
        // list with records is told as new.
        if (old != nullptr && old->kind != HostEntryKind::File) old = nullptr;
        // Claimed before the records are looked at, so that a list counted as gone here is not
        // counted again by the loop over dir.matched.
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
            // Counted as changed though its bytes are unknown, so the closing line that every list
            // stays as it is cannot appear.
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
        // Rebuilt from the sorted records without repeats, so a leading zero, a bare LF, a repeat,
        // another order or an end-of-file byte each shows as a difference: "007" and LF comes back
        // as "7" and CR LF.
        for (const std::int64_t record : oldRecords) oldForm += std::to_string(record) + "\r\n";
        if (!readable || oldForm != bytes) {
            told.push_back(oldName + ": its old bytes are not lines of record numbers as this program writes them "
                                     "(digits, then CR LF)");
        }
        if (!readable) continue;
        std::vector<std::string> gained, lost;
        // Both sides ascend, so one pass finds the differences. Old 2, 5, 9 against new 2, 7: 2
        // matches, 5 is lost before 7, 7 is gained as 9 stands there, and 9 is lost in the loop
        // after.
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
        // A file the purge would leave is not gone. With a count of 10, a deletable cd12.lst is
        // claimed by no CD and so is told here.
        if (entry.kind != HostEntryKind::File || entry.fate != PlannedDeletion::Deleted) continue;
        if (!claimed.contains(&entry)) gone.push_back(HostEntryForReading(entry.name));
    }
    // Two loops filled `gone`. The order is that of text, so cd10.lst comes before cd2.lst.
    std::sort(gone.begin(), gone.end());
    Line("compared with the old lists: " + std::to_string(same) + " the same, " + std::to_string(changed.size()) +
         " changed, " + std::to_string(added.size()) + " new, " + std::to_string(gone.size()) + " gone");
    for (const std::string& line : told) Line("  " + line);
    if (!added.empty()) Line("  new: " + FirstOf(added));
    if (!gone.empty()) Line("  gone: " + FirstOf(gone));
    if (changed.empty() && added.empty() && gone.empty()) Line("  the run would write every list as it is now");
}

}  // namespace site_check
