// Entry point: the two informational options, the host console, and the run,
// whose end (normal, invalid, error, break) arrives here as RunEnded.
#include <new>
#include <string>
#include <string_view>

#include "catalogue/catalogue_run.h"
#include "system/error_numbers.h"
#include "system/error_stop.h"
#include "system/host_console.h"
#include "system/host_names.h"
#include "system/host_process.h"
#include "textrules/console.h"

namespace {

constexpr std::string_view UsageStart =
    "Usage: romlist [--help | --version]\n"
    "\n"
    "Writes one list file per offline CD, cd<N>.lst, naming the file-area\n"
    "records of FAREA.DAT that live on CD N, one record number per line.\n"
    "\n"
    "Run it without arguments in the site directory that holds romlist.cfg:\n"
    "  line 1  the base directory; the database is <base>\\MWORK\\FAREA.DAT\n"
    "  line 2  the directory that receives the lists\n"
    "  line 3  the number of offline CDs, 1 to 9999\n"
    "Old lists cd1*.lst to cd9*.lst in the list directory are deleted first.\n"
    "\n";

constexpr std::string_view UsageEnd =
    "\n"
    "Exit status: 0 done, 1 invalid romlist.cfg, 130 interrupted (Ctrl+C),\n"
    "otherwise the number of the error report (e.g. 53 file not found).\n"
    "\n"
    "File formats, error numbers and examples: see man romlist\n";

int Run() {
    try {
        RunCatalogue();
    } catch (const RunEnded& end) {
        return end.exitStatus;
    } catch (const std::bad_alloc&) {
        try {
            ErrorStop(ErrNoMemory);
        } catch (const RunEnded& end) {
            return end.exitStatus;
        }
    }
    return ExitNormal;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1) {
        std::string_view option = argv[1];
        if (option == "--help") {
            HostWriteStandardOutput(std::string(UsageStart) + std::string(HostNamesHelp()) + std::string(UsageEnd));
            return 0;
        }
        if (option == "--version") {
            HostWriteStandardOutput("romlist " ROMLIST_VERSION "\n");
            return 0;
        }
        // Any other argument is ignored.
    }

    HostInstallBreakHandler();
    auto console = MakeHostConsole();
    SetConsoleBackEnd(console.get());
    int status = Run();
    FinishConsole();
    SetConsoleBackEnd(nullptr);
    return status;
}
