// Entry point: the informational options, the site check, the host console
// and the run, whose end (normal, invalid, error, break) arrives here as
// RunEnded; the run's words held for after the screen is given back go out
// last.
#include <new>
#include <string>
#include <string_view>

#include "catalogue/catalogue_run.h"
#include "catalogue/site_check.h"
#include "dos/break_request.h"
#include "dos/console.h"
#include "dos/error_stop.h"
#include "host/console.h"
#include "host/cp437.h"
#include "host/error_numbers.h"
#include "host/names.h"
#include "host/process.h"

namespace {

constexpr std::string_view UsageStart =
    "Usage: romlist [--check | --help | --version]\n"
    "(-h and /? are --help, -V is --version)\n"
    "\n"
    "Writes one list file per offline CD, cd<N>.lst, naming the file-area\n"
    "records of FAREA.DAT that live on CD N, one record number per line.\n"
    "\n"
    "Run it without arguments in the site directory that holds romlist.cfg:\n"
    "  line 1  the base directory; the database is <base>\\MWORK\\FAREA.DAT\n"
    "  line 2  the directory that receives the lists\n"
    "  line 3  the number of offline CDs, 1 to 9999\n"
    "romlist.cfg is code page 437; one that starts with the UTF-8 byte order\n"
    "mark is read as UTF-8. Any other argument is ignored, with a warning on\n"
    "standard error, and the run goes on.\n"
    "Each list is written beside the old ones and put in place only when the\n"
    "run finishes; the old lists cd1*.lst to cd9*.lst then left in the list\n"
    "directory are deleted. A run that stops changes no list.\n"
    "\n"
    "--check reads romlist.cfg as a run does and tells what a run would do:\n"
    "where each name leads on this host, what FAREA.DAT holds, which old\n"
    "lists the purge would delete or leave, which lists would be the same,\n"
    "changed, new or gone, and how the run would end, with a warning line\n"
    "for each mistake it sees in the site. It changes nothing and exits with\n"
    "the status the run would end with.\n"
    "\n";

// Between the two: how names reach this host (HostNamesHelp).
constexpr std::string_view UsageEnd =
    "\n"
    "Exit status: 0 done, 1 invalid romlist.cfg, 130 interrupted (Ctrl+C),\n"
    "otherwise the number of the error report (e.g. 53 file not found),\n"
    "which is also explained in words on standard error.\n"
    "\n"
    "File formats, error numbers and examples: see ";

std::string Usage() {
    return std::string(UsageStart) + std::string(HostNamesHelp()) + std::string(UsageEnd) +
           std::string(HostDocumentation()) + "\n";
}

// Arguments a run ignores, as it always has (batch files and cron lines
// that pass some keep working), but not without a word.
std::string IgnoredArguments(int argc, char** argv) {
    std::string named;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) named += ' ';
        named += Utf8Readable(argv[i]);
    }
    return std::string(argc > 2 ? "the arguments " : "the argument ") + named + (argc > 2 ? " are" : " is") +
           " ignored and the run goes on; the options are --check, --help and --version (see " +
           std::string(HostDocumentation()) + ")";
}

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

// The site check, without a console: its lines go to standard output.
int Check() {
    try {
        return RunSiteCheck();
    } catch (const std::bad_alloc&) {
        return ErrNoMemory;
    }
}

}  // namespace

int main(int argc, char** argv) {
    const std::string_view option = argc > 1 ? argv[1] : "";
    if (option == "--help" || option == "-h" || option == "/?") {
        HostWriteStandardOutput(Usage());
        return 0;
    }
    if (option == "--version" || option == "-V") {
        HostWriteStandardOutput("romlist " ROMLIST_VERSION "\n");
        return 0;
    }
    if (option == "--check") return Check();

    HostInstallBreakHandler(RequestBreak, RequestEnd);
    auto console = MakeHostConsole();
    SetConsoleBackEnd(console.get());
    if (argc > 1) ExplainInWords(IgnoredArguments(argc, argv));
    int status = Run();
    FinishConsole();
    // The words of the run's end follow the screen as drawn.
    WriteHeldExplanations();
    SetConsoleBackEnd(nullptr);
    // Ended on a request to end: by that signal, as the sender expects.
    if (const int signal = RequestedEnd(); signal != 0) HostEndBySignal(signal);
    return status;
}
