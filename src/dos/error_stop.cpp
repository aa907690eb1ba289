// The error stop, the normal end and the pending arithmetic error.
#include "dos/error_stop.h"

#include <string>
#include <utility>
#include <vector>

#include "dos/code_position.h"
#include "dos/error_words.h"
#include "dos/file_handles.h"
#include "host/cp437.h"
#include "host/error_numbers.h"
#include "host/process.h"

namespace {

int pendingArithmeticError = 0;
const EndConsole* endConsole = nullptr;

void WriteToStandardError(std::string_view line) {
    std::string text(line);
    text += '\n';
    HostWriteStandardError(text);
}

void (*diagnosticSink)(std::string_view) = WriteToStandardError;
std::vector<std::string> heldExplanations;   // for after the screen is given back

// Without a console this is false, the same answer as for a screen.
bool InLineMode() { return endConsole != nullptr && endConsole->lineMode(); }

void FlushConsole() {
    if (endConsole != nullptr) endConsole->flush();
}

}  // namespace

// The files are closed before the flush and the throw, so they are already shut while the stack
// unwinds to whoever catches RunEnded.
void NormalEnd(int exitStatus) {
    CloseAllFiles();
    FlushConsole();
    throw RunEnded{exitStatus, 0, 0};
}

void ErrorStop(int errorNumber, std::string_view name, std::source_location where) {
    // The earlier arithmetic error wins over the caller's: with 6 pending, a stop called with 53
    // reports 6, looks up the cures for 6 and ends with status 6. `name` is still the caller's.
    if (pendingArithmeticError != 0) {
        errorNumber = pendingArithmeticError;
        pendingArithmeticError = 0;
    }
    const std::uint32_t position = CodePositionOf(where);

    std::string report = "Error " + std::to_string(errorNumber);
    if (position != 0) report += " at pgm-ctr: " + std::to_string(position);
    // The console shows the report without its break test, so a pending break request cannot
    // replace this end.
    if (endConsole != nullptr) endConsole->showReport(report);

    std::string words = "error " + std::to_string(errorNumber) + ": ";
    words += ErrorWords(errorNumber);
    std::string cure;
    if (!name.empty()) {
        // The name's bytes as the console draws them, never raw.
        words += ": ";
        words += Cp437Readable(name);
        cure = CureWords(errorNumber, name);
    }
    // Asked even when `name` is empty; with both cures known the words end in "(first; second)".
    if (const std::string known = StopCureWords(errorNumber); !known.empty()) {
        cure += (cure.empty() ? "" : "; ") + known;
    }
    if (!cure.empty()) words += " (" + cure + ")";
    ExplainInWords(words);

    CloseAllFiles();
    FlushConsole();
    throw RunEnded{errorNumber, errorNumber, position};
}

std::string StopCureWords(int errorNumber) {
    const StopCure* innermost = StopCure::Get();
    // An empty std::function would throw when called, so it counts as no cure.
    if (innermost == nullptr || !innermost->cure_) return {};
    return innermost->cure_(errorNumber);
}

void InvalidConfigEnd(std::string_view reason) {
    ExplainInWords(reason);
    NormalEnd(ExitInvalidConfig);
}

void ExplainInWords(std::string_view words) {
    if (endConsole == nullptr) return;
    std::string line = "romlist: " + std::string(words);
    if (InLineMode()) {
        diagnosticSink(line);
    } else {
        // Kept in memory only: the line is lost unless WriteHeldExplanations runs before the next
        // SetEndConsole.
        heldExplanations.push_back(std::move(line));
    }
}

void WriteHeldExplanations() {
    for (const std::string& line : heldExplanations) diagnosticSink(line);
    heldExplanations.clear();
}

void NoteArithmeticError(int errorNumber) {
    // The first error stays, since later ones may only follow from it.
    if (pendingArithmeticError == 0) pendingArithmeticError = errorNumber;
}

int PendingArithmeticError() { return pendingArithmeticError; }

void ClearPendingArithmeticError() { pendingArithmeticError = 0; }

void SetDiagnosticSink(void (*sink)(std::string_view line)) {
    diagnosticSink = sink != nullptr ? sink : WriteToStandardError;
}

// Only the pointer is kept, so `console` must outlive its use here. Null detaches the console, and
// the ends then skip report, flush and words.
void SetEndConsole(const EndConsole* console) {
    endConsole = console;
    heldExplanations.clear();
}
