// Fuzz target: romlist --check in this process on a scratch site built from
// the input (fuzz_site.h), then a real run on the same site. The check must
// leave every entry of the site as it was, to the byte, the mode and the
// times; the exit status it predicts must be the run's; and the old lists
// the run deletes must be the purge plan's (none when the run stops: it
// changes no list then).
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "catalogue/catalogue_run.h"
#include "catalogue/cd_list_files.h"
#include "catalogue/site_check.h"
#include "catalogue/site_config.h"
#include "dos/console.h"
#include "dos/delete_files.h"
#include "dos/error_stop.h"
#include "filearea/file_area_store_testing.h"
#include "fuzz_site.h"
#include "host/names.h"
#include "host/names_testing.h"

namespace {

// The check's lines go to standard output, which the fuzzer does not need.
int CheckWithoutItsLines() {
    std::fflush(stdout);
    const int saved = ::dup(STDOUT_FILENO);
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, STDOUT_FILENO);
    ::close(null);
    const int status = RunSiteCheck();
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);
    return status;
}

// The entries of the list directory the purge would delete, as paths
// relative to the site.
std::set<std::string> PurgePlan(const std::string& root) {
    std::set<std::string> plan;
    SiteConfig site;
    try {
        site = ReadSiteConfig();
    } catch (const RunEnded&) {
        return plan;
    }
    ClearPendingArithmeticError();
    const std::optional<std::string> directory = HostDirectoryOfPattern(PurgePattern(site.ListDir, 1));
    if (!directory || !InsideSite(root, *directory)) return plan;
    const std::string canonical = std::filesystem::weakly_canonical(*directory).string();
    const std::string prefix = canonical == root ? std::string() : canonical.substr(root.size() + 1) + "/";
    for (int d = 1; d <= 9; ++d) {
        std::vector<PlannedEntry> entries;
        if (PlanMatchingDeletion(PurgePattern(site.ListDir, d), &entries) != 0) continue;
        for (const PlannedEntry& entry : entries)
            if (entry.fate == PlannedDeletion::Deleted) plan.insert(prefix + entry.name);
    }
    return plan;
}

TranscriptConsole console;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const FuzzSite input = DecodeFuzzSite(data, size);
    const std::string root = BuildFuzzSite(input);
    HostForgetNames();
    if (!RunStaysInSite(root, input.cfg)) return -1;   // not run, not kept

    const TreeSnapshot before = SnapshotTree(root, true);
    ResetProgramState();
    const int predicted = CheckWithoutItsLines();
    if (SnapshotTree(root, true) != before) SiteBroken("the check changes nothing in the site", input);

    const std::set<std::string> plan = PurgePlan(root);
    const TreeSnapshot untimed = SnapshotTree(root, false);
    const int status = RunInProcess(console);
    const std::string detail = "check " + std::to_string(predicted) + ", run " + std::to_string(status) +
                               "\nconsole:\n" + console.text;
    if (predicted != status) SiteBroken("the check predicts the run's exit status", input, detail);

    // Deleted: gone, or holding a new list's lines instead of "old ...".
    const TreeSnapshot after = SnapshotTree(root, false);
    std::set<std::string> deleted;
    for (const auto& [path, bytes] : untimed) {
        if (bytes.compare(0, 4, "old ") != 0) continue;
        const auto now = after.find(path);
        if (now == after.end() || now->second != bytes) deleted.insert(path);
    }
    // The purge comes at the end of a run that finishes.
    const bool purged = status == 0;
    if (deleted != (purged ? plan : std::set<std::string>{}))
        SiteBroken("the run deletes the old lists of the purge plan", input, detail);
    return 0;
}
