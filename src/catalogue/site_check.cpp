// The site check: each step of a run looked at in the run's order with the
// run's own rules, but only through questions that change nothing (the
// configuration read by the run's reader, the database opened for reading
// only, the purge planned, each list's create asked of the host as it would
// find the directory after the purge, the old lists read and compared with
// the new), each step in a few lines, and warnings for the mistakes a site
// moved from DOS is prone to.
#include "catalogue/site_check.h"

#include <string>

#include "catalogue/cd_groups.h"
#include "catalogue/run_state.h"
#include "catalogue/site_check_comparison.h"
#include "catalogue/site_check_config.h"
#include "catalogue/site_check_database.h"
#include "catalogue/site_check_lists.h"
#include "catalogue/site_check_report.h"
#include "catalogue/site_config.h"
#include "dos/error_stop.h"

namespace site_check {

namespace {

// The report's last line: how a run would end, and its exit status.
void TellOutcome(const RunEnd& end) {
    if (end.status == 0) {
        Line("outcome: a run would go through: exit status 0");
    } else if (end.status == ExitInvalidConfig) {
        Line("outcome: a run would end " + end.where + ": exit status 1");
    } else {
        Line("outcome: a run would stop with " + ErrorText(end.status) + " " + end.where + ": exit status " +
             std::to_string(end.status));
    }
}

}  // namespace

}  // namespace site_check

int RunSiteCheck() {
    using namespace site_check;
    // The run's state, for the run's own steps the check takes.
    RunState state;
    RunEnd end;
    const SiteConfigLines lines = ReadConfigLines(end);
    WarnOfConfigBytes(SiteConfigStart());
    // Without its lines a run touches nothing of the site.
    if (end.status == 0) {
        ShowConfigLines(lines);
        const SiteConfig site = SiteConfigOf(lines);
        WarnOfNames(lines, site);
        const bool valid = CheckCount(lines, site, end);

        const Database database = CheckDatabase(site, valid, end);
        const CdGroups groups = GroupByCd(database.cdNumbers, valid ? site.CdCount : 0);
        if (valid && database.known) CheckRecords(database, site.CdCount, groups);

        // A run purges only once the count and the database let it go on.
        const bool purged = valid && end.status == 0;
        const ListDirectory dir = CheckListDirectory(site, purged);
        if (purged) {
            CheckLists(site, dir, groups, end);
            CompareLists(site, dir, groups);
        }
    }
    TellOutcome(end);
    return end.status;
}
