// Entry point: the informational options, the site check, the host console
// and the run, whose end (normal, invalid, error, break) arrives here as
// RunEnded; the run's words held for after the screen is given back go out
// last.
#include <algorithm>
#include <array>
#include <new>
#include <string>
#include <string_view>
#include <vector>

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

constexpr std::string_view UsageLine = "Usage: romlist [--check | --help | --version]\n";

constexpr std::string_view UsageStart =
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
    "mark is read as UTF-8. Any other argument ends romlist at once with exit\n"
    "status 2, before it touches anything.\n"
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
    "Exit status: 0 done, 1 invalid romlist.cfg, 2 unknown argument,\n"
    "130 interrupted (Ctrl+C), otherwise the number of the error report\n"
    "(e.g. 53 file not found), which is also explained in words on standard\n"
    "error.\n"
    "\n"
    "File formats, error numbers and examples: see\n";

std::string Usage() {
    return std::string(UsageLine) + std::string(UsageStart) + std::string(HostNamesHelp()) + std::string(UsageEnd) +
           std::string(HostDocumentation()) + "\n";
}

// The status of an argument that is no option: nothing has been done.
constexpr int ExitUnknownArgument = 2;

bool IsOption(std::string_view argument) {
    constexpr std::array<std::string_view, 6> options = {"--check", "--help", "-h", "/?", "--version", "-V"};
    return std::find(options.begin(), options.end(), argument) != options.end();
}

// Edits (insertions, deletions, replacements) from one text to the other.
std::size_t EditDistance(std::string_view a, std::string_view b) {
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// The option an unknown argument most likely meant: its letters without
// leading dashes or slashes and ignoring case, the option they begin, else
// the fewest edits away.
std::string_view NearestOption(std::string_view argument) {
    std::string core(argument.substr(std::min(argument.find_first_not_of("-/"), argument.size())));
    for (char& c : core) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    constexpr std::array<std::string_view, 3> words = {"check", "help", "version"};
    constexpr std::array<std::string_view, 3> options = {"--check", "--help", "--version"};
    std::size_t best = 0;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (!core.empty() && words[i].starts_with(core)) return options[i];
        if (EditDistance(core, words[i]) < EditDistance(core, words[best])) best = i;
    }
    return options[best];
}

// Any argument that is no option ends the program before it touches
// anything: a mistyped option must not run the job that deletes the lists.
std::string UnknownArgumentWords(std::string_view argument) {
    return "romlist: unknown argument " + Utf8Readable(argument) + " (did you mean " +
           std::string(NearestOption(argument)) + "?); nothing was done\n" + std::string(UsageLine);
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
    for (int i = 1; i < argc; ++i) {
        if (IsOption(argv[i])) continue;
        HostWriteStandardError(UnknownArgumentWords(argv[i]));
        return ExitUnknownArgument;
    }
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
    int status = Run();
    FinishConsole();
    // The words of the run's end follow the screen as drawn.
    WriteHeldExplanations();
    SetConsoleBackEnd(nullptr);
    // Ended on a request to end: by that signal, as the sender expects.
    if (const int signal = RequestedEnd(); signal != 0) HostEndBySignal(signal);
    return status;
}
