// How a run ends: the error stop, the normal end, and the stop carried to the
// entry point so that every end closes the files and leaves the console sane.
#pragma once

#include <cstdint>
#include <functional>
#include <source_location>
#include <string>
#include <string_view>
#include <utility>

#include "host/innermost.h"

// Exit statuses of the process.
enum ExitStatus : int {
    ExitNormal = 0,
    ExitInvalidConfig = 1,
    ExitBreak = 130,
    // After an error report the status is the error number itself.
};

// Thrown by NormalEnd (and so by ErrorStop) after the files are closed;
// caught at the entry point, which finishes the console and returns
// exitStatus. Tests catch it to look at how a run ended.
struct RunEnded {
    int exitStatus = 0;
    int errorNumber = 0;          // 0 unless ended by the error stop
    std::uint32_t codePosition = 0;
};

// Closes every open file and ends the run with the given exit status.
[[noreturn]] void NormalEnd(int exitStatus = ExitNormal);

// Writes the error report at the console cursor ("Error N at pgm-ctr: P")
// and, in line mode, ends its line; explains it in words (ExplainInWords)
// naming `name` when it is not empty (its bytes as code page 437 glyphs in
// UTF-8) and the cure where one is known (CureWords, then the innermost
// StopCure's), then ends as NormalEnd does with the error number as status.
// A pending arithmetic error replaces errorNumber.
[[noreturn]] void ErrorStop(int errorNumber, std::string_view name = {},
                            std::source_location where = std::source_location::current());

// What the step under way knows of the mistakes behind its error stops, such
// as the line of romlist.cfg that named the file: while a StopCure lives, the
// explanation of an error stop adds what `cure` gives for the error number
// (nothing when it gives nothing). The innermost one is asked.
class StopCure : public Innermost<StopCure> {
public:
    explicit StopCure(std::function<std::string(int errorNumber)> cure) : cure_(std::move(cure)) {}

private:
    std::function<std::string(int)> cure_;
    friend std::string StopCureWords(int errorNumber);
};

// The words the innermost StopCure gives for errorNumber; empty with none.
std::string StopCureWords(int errorNumber);

// The invalid-configuration end: `reason` explained in words, then
// NormalEnd with ExitInvalidConfig.
[[noreturn]] void InvalidConfigEnd(std::string_view reason);

// "romlist: " and `words` (UTF-8) as a line on standard error. In line mode
// at once; on a terminal or console window, whose screen the run draws, the
// line is held until the entry point has given the screen back
// (WriteHeldExplanations), so that it follows the screen as drawn.
void ExplainInWords(std::string_view words);

// Writes the lines ExplainInWords held, in their order, and forgets them.
void WriteHeldExplanations();

// The pending arithmetic error: noted by a failed 16-bit conversion, taken by
// the next WriteConsoleNumber or error stop. A second note changes nothing.
void NoteArithmeticError(int errorNumber);
int PendingArithmeticError();          // 0 when none is pending
void ClearPendingArithmeticError();

// Where the messages in words go; standard error unless a test sets
// another sink.
void SetDiagnosticSink(void (*sink)(std::string_view line));

// The console as the ends use it. The console lies above this layer and
// installs these when a back end is set; without them the ends show nothing.
struct EndConsole {
    void (*showReport)(std::string_view report);   // a line end, then the report at the cursor
    void (*flush)();
    bool (*lineMode)();
};
void SetEndConsole(const EndConsole* console);
