// The run sequence: configuration, the list directory's lock, one snapshot
// of the database, the purge, and one list per CD with the progress shown on
// the console.
#include "catalogue/catalogue_run.h"

#include <cstdint>
#include <vector>

#include "catalogue/cd_groups.h"
#include "catalogue/cd_list_files.h"
#include "catalogue/site_config.h"
#include "dos/console.h"
#include "dos/error_stop.h"
#include "filearea/file_area_store.h"
#include "host/cp437.h"

namespace {

// The CdNumbers of FAREA.DAT. A database that had to be created empty is
// told: it leaves every CD without a list, most often because the base
// directory is not the site's.
std::vector<std::int16_t> ReadDatabase(const SiteConfig& site) {
    SetStoreBaseDir(site.BaseDir);
    std::vector<std::int16_t> cdNumbers = ReadCdNumberSnapshot();
    if (StoreCreatedDatabase()) {
        ExplainInWords(Cp437Readable(StorePath()) +
                       " did not exist and was created empty, so no CD has a list; check the base directory "
                       "on line 1 of romlist.cfg");
    }
    return cdNumbers;
}

// Writes the list of one CD, or leaves none when no record is on it.
void WriteCdList(std::string_view name, std::span<const std::int32_t> records) {
    ListFile list = CreateList(name);
    AppendRecordNumbers(list, records, name);
    CloseList(list, name);
    if (records.empty()) RemoveList(name);
}

}  // namespace

void RunCatalogue() {
    ClearConsole();
    const SiteConfig site = ReadSiteConfig();

    if (site.CdCount < 1 || site.CdCount > MaxCdCount) {
        ClearConsole();
        WriteConsoleText("INVALID ROMLIST.CFG FILE!!!");
        EndConsoleLine();
        InvalidConfigEnd("invalid romlist.cfg: the CD count on line 3 must be 1 to 9999");
    }

    LockListDirectory(site.ListDir);

    // One read of the whole database: every record lands in at most one
    // list even while other programs write FAREA.DAT. It comes before the
    // purge, so that a database that cannot be read leaves the last good
    // run's lists where they are.
    const std::vector<std::int16_t> cdNumbers = ReadDatabase(site);
    const CdGroups groups = GroupByCd(cdNumbers, site.CdCount);

    PurgeOldLists(site.ListDir);

    ListFileNames listNames(site.ListDir);
    for (int cd = 1; cd <= site.CdCount; ++cd) {
        WriteConsoleLine("Processing Offline CD #", cd);
        WriteCdList(listNames.Of(cd), groups.RecordsOf(cd));
    }

    EndConsoleLine();
    EndConsoleLine();
    EndConsoleLine();
    WriteConsoleText("Finished!");
    EndConsoleLine();
    NormalEnd(ExitNormal);
}
