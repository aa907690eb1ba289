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
// The back end's size, asked at the start of each row: a terminal's may
// change between rows, and a row is laid out to one width. No back end
// means no width, as in line mode; without a width, or without a height,
// the screen never runs out of rows.
int width = 0;
int height = 0;

void TakeSize() {
    width = backEnd != nullptr ? std::max(backEnd->Width(), 0) : 0;
    height = width > 0 ? std::max(backEnd->Height(), 0) : 0;
}

void Flush() {
    if (backEnd != nullptr) backEnd->Flush();
}

bool ScrollsAtLineEnd() { return height > 0 && cursorRow >= height; }

// The cursor's move to the next row, once the back end has ended the line.
void MoveToNextRow(bool scroll) {
    if (scroll) {
        cursorRow = height;
    } else if (cursorRow < INT_MAX) {
        ++cursorRow;
    }
    cursorColumn = 1;
    TakeSize();
}

// Cursor to column 1 of the next row; on the last row the screen moves up.
void NextRow() {
    const bool scroll = ScrollsAtLineEnd();
    if (backEnd != nullptr) backEnd->LineEnd(scroll);
    MoveToNextRow(scroll);
}

// True when `length` bytes shown at the cursor stay on its row as they are:
// no fit rule, no wrap, and (without a width) no column past INT_MAX.
bool FitsRestOfRow(std::size_t length) {
    const int lastColumn = width > 0 ? width : INT_MAX;
    return length <= static_cast<std::size_t>(lastColumn - cursorColumn);
}

// Cursor to row 1, column 1 of a blank screen.
void Home() {
    cursorRow = 1;
    cursorColumn = 1;
    TakeSize();
}

// A text that would run past the last column, but fits on a row of its own,
// starts on the next row.
void ApplyFitRule(std::size_t length) {
    if (width == 0 || length > static_cast<std::size_t>(width)) return;
    if (static_cast<std::size_t>(cursorColumn - 1) + length > static_cast<std::size_t>(width)) {
        NextRow();
    }
}

// Without a width the bytes stay on the row; the column stops at the last
// one an int holds.
void ShowOnRow(std::string_view bytes) {
    if (bytes.empty()) return;
    if (backEnd != nullptr) backEnd->Put(cursorRow, cursorColumn, bytes);
    const std::size_t room = static_cast<std::size_t>(INT_MAX - cursorColumn);
    cursorColumn += static_cast<int>(std::min(bytes.size(), room));
}

// Each byte is one cell; after the last column the cursor goes on at once to
// the next row, so a full row leaves it at column 1 below.
void ShowBytes(std::string_view bytes) {
    if (width == 0) return ShowOnRow(bytes);
    while (!bytes.empty()) {
        const std::size_t room = static_cast<std::size_t>(width - cursorColumn + 1);
        const std::size_t count = std::min(room, bytes.size());
        if (backEnd != nullptr) backEnd->Put(cursorRow, cursorColumn, bytes.substr(0, count));
        bytes.remove_prefix(count);
        cursorColumn += static_cast<int>(count);
        if (cursorColumn > width) NextRow();
        // A row with no width after a wrap: the rest stays on it.
        if (width == 0) return ShowOnRow(bytes);
    }
}

// Held back until the line ends (or a clear, the report, the end): a
// progress line goes out in one piece before the run goes on.
void WriteChecked(std::string_view text) {
    if (width == 0) return ShowOnRow(text);
    ApplyFitRule(text.size());
    ShowBytes(text);
}

bool InLineMode() { return backEnd != nullptr && backEnd->LineMode(); }

// The report of the error stop: plain output on a row of its own.
// In line mode the report's line is ended at once, so that its words on
// standard error, which may go to the same log, start a line of their own.
void ShowReport(std::string_view report) {
    EndConsoleLine();
    ShowConsoleBytes(report);
    if (InLineMode()) EndConsoleLine();
}

constexpr EndConsole ConsoleForEnds{ShowReport, Flush, InLineMode};

}  // namespace

namespace {

// A request to end ends as a break does, with the signal's status.
void EndForBreak() {
    ClearBreakRequest();
    if (backEnd != nullptr) backEnd->DiscardPendingInput();
    Flush();
    const int signal = RequestedEnd();
    NormalEnd(signal != 0 ? 128 + signal : ExitBreak);
}

}  // namespace

void HonourBreakRequest() {
    if (BreakRequested()) EndForBreak();
}

void SetConsoleBackEnd(ConsoleBackEnd* newBackEnd) {
    backEnd = newBackEnd;
    Home();
    SetEndConsole(&ConsoleForEnds);
}

ConsoleBackEnd* CurrentConsoleBackEnd() { return backEnd; }

void ClearConsole() {
    if (backEnd != nullptr) backEnd->Clear();
    Home();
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

void WriteConsoleLine(std::string_view text, std::int64_t n, std::source_location where) {
    if (BreakRequested()) EndForBreak();
    const NumberText number = ConsoleNumberText(n);
    // A break or an arithmetic error pending at the number, or a line that
    // needs the fit rule or a wrap: each part on its own.
    if (BreakRequested() || PendingArithmeticError() != 0 || !FitsRestOfRow(text.size() + number.size)) {
        WriteChecked(text);
        WriteConsoleNumber(n, where);
        return EndConsoleLine();
    }
    const bool scroll = ScrollsAtLineEnd();
    if (backEnd != nullptr) backEnd->PutLine(cursorRow, cursorColumn, text, number.View(), scroll);
    MoveToNextRow(scroll);
}

void ShowConsoleBytes(std::string_view text) {
    ShowBytes(text);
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
    Home();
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
