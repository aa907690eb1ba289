// The host console for tests: a fresh back end around a script.
#include "support/host_console_run.h"

#include <memory>

#include "dos/console.h"
#include "dos/error_stop.h"
#include "host/console.h"

void RunOnHostConsole(const std::function<void()>& script) {
    ConsoleBackEnd* previous = CurrentConsoleBackEnd();
    std::unique_ptr<ConsoleBackEnd> console = MakeHostConsole();
    SetConsoleBackEnd(console.get());
    try {
        script();
    } catch (const RunEnded&) {
    }
    FinishConsole();
    SetConsoleBackEnd(previous);
}

void ProgressLine(int cd) {
    WriteConsoleText("Processing Offline CD #");
    WriteConsoleNumber(cd);
    EndConsoleLine();
}
