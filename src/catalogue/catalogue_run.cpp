// The run sequence: configuration, the list directory's lock, one snapshot
// of the database, one list per CD with the progress shown on the console,
// written under the run's own names, and at the end the lists put in place
// and the old ones purged.
#include "catalogue/catalogue_run.h"

#include <cstdint>
#include <vector>

#include "catalogue/cd_groups.h"
#include "catalogue/cd_list_files.h"
#include "catalogue/new_lists.h"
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
    RemoveLeftovers(site.ListDir);

    // One read of the whole database: every record lands in at most one
    // list even while other programs write FAREA.DAT.
    const std::vector<std::int16_t> cdNumbers = ReadDatabase(site);
    const CdGroups groups = GroupByCd(cdNumbers, site.CdCount);

    // The list directory changes only here at the end: until then every
    // list is written under a name of the run's own, and every end removes
    // those again.
    NewLists lists(site.ListDir, site.CdCount);
    for (int cd = 1; cd <= site.CdCount; ++cd) {
        WriteConsoleLine("Processing Offline CD #", cd);
        lists.Write(cd, groups.RecordsOf(cd));
    }
    lists.PutInPlace();

    EndConsoleLine();
    EndConsoleLine();
    EndConsoleLine();
    WriteConsoleText("Finished!");
    EndConsoleLine();
    NormalEnd(ExitNormal);
}
