// The console core: the program's own cursor over a back end, the break
// test of the writers, the fit rule, eager wrapping and scrolling.
#include "dos/console.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <string>

#include "dos/break_request.h"
#include "dos/error_stop.h"
#include "dos/number_text.h"
#include "host/cp437.h"

namespace {

ConsoleBackEnd* backEnd = nullptr;
int cursorRow = 1;
int cursorColumn = 1;

// No back end means no width, as in line mode.
int Width() { return backEnd != nullptr ? std::max(backEnd->Width(), 0) : 0; }

// Without a width, or without a height, the screen never runs out of rows.
int Height() {
    if (backEnd == nullptr || backEnd->Width() <= 0) return 0;
    return std::max(backEnd->Height(), 0);
}

void Flush() {
    if (backEnd != nullptr) backEnd->Flush();
}

// Cursor to column 1 of the next row; on the last row the screen moves up.
void NextRow() {
    const int height = Height();
    const bool scroll = height > 0 && cursorRow >= height;
    if (backEnd != nullptr) backEnd->LineEnd(scroll);
    if (scroll) {
        cursorRow = height;
    } else if (cursorRow < INT_MAX) {
        ++cursorRow;
    }
    cursorColumn = 1;
}

// A text that would run past the last column, but fits on a row of its own,
// starts on the next row.
void ApplyFitRule(std::size_t length, int width) {
    if (width == 0 || length > static_cast<std::size_t>(width)) return;
    if (static_cast<std::size_t>(cursorColumn - 1) + length > static_cast<std::size_t>(width)) {
        NextRow();
    }
}

// Each byte is one cell; after the last column the cursor goes on at once to
// the next row, so a full row leaves it at column 1 below.
void ShowBytes(std::string_view bytes, int width) {
    if (width == 0) {
        if (bytes.empty()) return;
        if (backEnd != nullptr) backEnd->Put(cursorRow, cursorColumn, bytes);
        const std::size_t room = static_cast<std::size_t>(INT_MAX - cursorColumn);
        cursorColumn += static_cast<int>(std::min(bytes.size(), room));
        return;
    }
    while (!bytes.empty()) {
        const std::size_t room = static_cast<std::size_t>(width - cursorColumn + 1);
        const std::size_t count = std::min(room, bytes.size());
        if (backEnd != nullptr) backEnd->Put(cursorRow, cursorColumn, bytes.substr(0, count));
        bytes.remove_prefix(count);
        cursorColumn += static_cast<int>(count);
        if (cursorColumn > width) NextRow();
    }
}

// Held back until the line ends (or a clear, the report, the end): a
// progress line goes out in one piece before the run goes on.
void WriteChecked(std::string_view text) {
    const int width = Width();
    ApplyFitRule(text.size(), width);
    ShowBytes(text, width);
}

bool InLineMode() { return backEnd != nullptr && backEnd->LineMode(); }

// The report of the error stop: plain output on a row of its own.
void ShowReport(std::string_view report) {
    EndConsoleLine();
    ShowConsoleBytes(report);
}

constexpr EndConsole ConsoleForEnds{ShowReport, Flush, InLineMode};

}  // namespace

void HonourBreakRequest() {
    if (!BreakRequested()) return;
    ClearBreakRequest();
    if (backEnd != nullptr) backEnd->DiscardPendingInput();
    Flush();
    NormalEnd(ExitBreak);
}

void SetConsoleBackEnd(ConsoleBackEnd* newBackEnd) {
    backEnd = newBackEnd;
    cursorRow = 1;
    cursorColumn = 1;
    SetEndConsole(&ConsoleForEnds);
}

ConsoleBackEnd* CurrentConsoleBackEnd() { return backEnd; }

void ClearConsole() {
    if (backEnd != nullptr) backEnd->Clear();
    cursorRow = 1;
    cursorColumn = 1;
    Flush();
}

void WriteConsoleText(std::string_view text) {
    HonourBreakRequest();
    WriteChecked(text);
}

void WriteConsoleNumber(std::int64_t n, std::source_location where) {
    HonourBreakRequest();
    if (const int pending = PendingArithmeticError(); pending != 0) {
        ErrorStop(pending, {}, where);
    }
    WriteChecked(ConsoleNumberText(n).View());
}

void ShowConsoleBytes(std::string_view text) {
    ShowBytes(text, Width());
    Flush();
}

void ShowNotice(std::string_view text) {
    if (InLineMode()) {
        FlushConsole();
        ExplainInWords(Cp437Readable(text));
        return;
    }
    ShowConsoleBytes("romlist: " + std::string(text));
}

void EndNotice() {
    if (backEnd == nullptr || InLineMode()) return;
    for (int row = cursorRow; row >= 1; --row) backEnd->EraseRow(row);
    cursorRow = 1;
    cursorColumn = 1;
    Flush();
}

// Sent at once, so that the cursor stands on the new row during a long scan.
void EndConsoleLine() {
    NextRow();
    Flush();
}

void FlushConsole() { Flush(); }

void FinishConsole() {
    if (backEnd == nullptr) return;
    backEnd->Flush();
    backEnd->Finish(cursorRow, cursorColumn);
}

int ConsoleRow() { return cursorRow; }

int ConsoleColumn() { return cursorColumn; }
