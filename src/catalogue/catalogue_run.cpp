// The run sequence: configuration, the list directory's lock, one snapshot
// of the database, one list per CD with the progress shown on the console,
// written under the run's own names, and at the end the lists put in place
// and the old ones purged; an end by Ctrl+C says how far it came.
#include "catalogue/catalogue_run.h"

#include <cstdint>
#include <utility>
#include <vector>

#include "catalogue/cd_groups.h"
#include "catalogue/cd_list_files.h"
#include "catalogue/new_lists.h"
#include "catalogue/run_state.h"
#include "catalogue/site_config.h"
#include "catalogue/site_words.h"
#include "dos/console.h"
#include "dos/error_stop.h"
#include "filearea/file_area_store.h"
#include "host/cp437.h"

namespace {

// The CdNumbers of FAREA.DAT, read only. A missing one stops the run with
// the cure; one without a whole record is told, as it leaves every CD
// without a list.
std::vector<std::int16_t> ReadDatabase(const SiteConfig& site) {
    SetStoreBaseDir(site.BaseDir);
    const StopCure cure([&site](int error) { return DatabaseCure(site, error); });
    CdNumberSnapshot snapshot = ReadCdNumberSnapshot();
    if (snapshot.cdNumbers.empty()) ExplainInWords(NoRecordWords(StorePath(), snapshot.length));
    return std::move(snapshot.cdNumbers);
}

// The run in its order; `progress` tells how far it came, for the words of
// its end.
[[noreturn]] void RunSteps(RunProgress& progress) {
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
    NewLists lists(site.ListDir, site.CdCount, &progress.listsLeft);
    progress.cdCount = site.CdCount;
    const StopCure cure([&site](int error) { return ListCure(site, error); });
    for (int cd = 1; cd <= site.CdCount; ++cd) {
        progress.cd = cd;
        WriteConsoleLine("Processing Offline CD #", cd);
        lists.Write(cd, groups.RecordsOf(cd));
    }
    lists.PutInPlace();
    progress.cd = site.CdCount + 1;

    EndConsoleLine();
    EndConsoleLine();
    EndConsoleLine();
    WriteConsoleText("Finished!");
    EndConsoleLine();
    NormalEnd(ExitNormal);
}

}  // namespace

void RunCatalogue() {
    RunState state;
    RunProgress progress;
    try {
        RunSteps(progress);
    } catch (const RunEnded& end) {
        // How the run ended, then what that leaves of the lists.
        if (end.exitStatus == ExitBreak) ExplainInWords(BreakWords(progress));
        if (!progress.listsLeft.empty()) ExplainInWords(progress.listsLeft);
        throw;
    }
}
