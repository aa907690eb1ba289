// FAREA.DAT as the site check tells it: opened for reading only, as a run
// reads it, and its records grouped by CD as a run groups them.
#include "catalogue/site_check_database.h"

#include <cstddef>
#include <string>
#include <utility>

#include "catalogue/site_check_location.h"
#include "catalogue/site_words.h"
#include "dos/error_stop.h"
#include "filearea/file_area_record.h"
#include "filearea/file_area_store.h"
#include "host/error_numbers.h"

namespace site_check {

// Every early return hands back a Database with known still false, length 0 and no CD numbers.
// RunEnd::At keeps only the first failure, so the marks made here never replace one set earlier by
// the caller.
Database CheckDatabase(const SiteConfig& site, bool runGoesOn, RunEnd& end) {
    Database database;
    // StorePath and ReadCdNumberSnapshot are given no path, so the base directory has to be set
    // before either is called.
    SetStoreBaseDir(site.BaseDir);
    // An empty base directory is looked up as the root, while the line below still quotes it as
    // the file has it, "".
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
    // A directory under the database's name is settled here, before the read is tried, and marked
    // as access denied.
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
        // Set only once the snapshot has come back: a RunEnded thrown by the read leaves it false.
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
    // A length of 2 * RecordLength + 5 leaves 5 here, told as a partial record of 5 bytes; an
    // exact multiple, 0 included, leaves 0 and adds nothing to the line.
    if (const std::int64_t partial = database.length % static_cast<std::int64_t>(RecordLength); partial != 0) {
        size += " and a partial record of " + Count(static_cast<std::size_t>(partial), "byte", "bytes") +
                " after them, which is not read";
    }
    Line(size);
    // A file without a whole record gets a warning only: `end` is not marked, and known stays
    // true.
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
        // 0 stands for "none found yet" and is tested first, so the groups are never asked for CD
        // 0. The comparison is strict, so a tie keeps the lower number: with 3 records each on CDs
        // 2 and 5, CD 2 is named.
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
    // The order matters: the loop below picks these entries by index.
    Kind kinds[] = {{"CD 0", {}}, {"a CD below 0", {}}, {"a CD above " + std::to_string(cdCount), {}}};
    for (std::size_t i = 0; i < database.cdNumbers.size(); ++i) {
        const std::int16_t cd = database.cdNumbers[i];
        // With a cdCount of 12, a record on CD 0 goes to the first kind, one on -3 to the second
        // and one on 13 to the third; 1 to 12 give null, as those records belong to a list.
        Kind* kind = cd == 0 ? &kinds[0] : cd < 0 ? &kinds[1] : cd > cdCount ? &kinds[2] : nullptr;
        // Records are numbered from 1 in the report, so index 0 is told as record 1.
        if (kind != nullptr) kind->records.push_back(std::to_string(i + 1));
    }
    std::size_t onNoCd = 0;
    for (const Kind& kind : kinds) onNoCd += kind.records.size();
    Line("  records on no CD: " + std::to_string(onNoCd));
    for (const Kind& kind : kinds) {
        if (kind.records.empty()) continue;
        // FirstOf shows at most five numbers: records 1 to 7 all on CD 0 read "with CD 0: 7
        // (records 1 2 3 4 5 and 2 more)".
        Line("    with " + kind.name + ": " + std::to_string(kind.records.size()) + " (" +
             (kind.records.size() == 1 ? "record " : "records ") + FirstOf(kind.records) + ")");
    }
}

}  // namespace site_check
