// The run sequence: configuration, the list directory's lock, one snapshot
// of the database, the purge, and one list per CD with the progress shown on
// the console; an end by Ctrl+C says how far it came.
#include "catalogue/catalogue_run.h"

#include <cstdint>
#include <utility>
#include <vector>

#include "catalogue/cd_groups.h"
#include "catalogue/cd_list_files.h"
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

// Writes the list of one CD, or leaves none when no record is on it.
void WriteCdList(std::string_view name, std::span<const std::int32_t> records) {
    ListFile list = CreateList(name);
    AppendRecordNumbers(list, records, name);
    CloseList(list, name);
    if (records.empty()) RemoveList(name);
}

// The run in its order; `progress` tells how far it came, for the words of
// a Ctrl+C.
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

    // One read of the whole database: every record lands in at most one
    // list even while other programs write FAREA.DAT. It comes before the
    // purge, so that a database that cannot be read leaves the last good
    // run's lists where they are.
    const std::vector<std::int16_t> cdNumbers = ReadDatabase(site);
    const CdGroups groups = GroupByCd(cdNumbers, site.CdCount);

    PurgeOldLists(site.ListDir);
    progress = RunProgress{true, 1, site.CdCount};

    ListFileNames listNames(site.ListDir);
    const StopCure cure([&site](int error) { return ListCure(site, error); });
    for (int cd = 1; cd <= site.CdCount; ++cd) {
        progress.cd = cd;
        WriteConsoleLine("Processing Offline CD #", cd);
        WriteCdList(listNames.Of(cd), groups.RecordsOf(cd));
    }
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
    RunProgress progress;
    try {
        RunSteps(progress);
    } catch (const RunEnded& end) {
        if (end.exitStatus == ExitBreak) ExplainInWords(BreakWords(progress));
        throw;
    }
}
