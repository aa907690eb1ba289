// The console: a screen of Width x Height cells with the program's own
// cursor, the fit rule, wrapping and scrolling. What the cells become is up
// to a back end: the terminal, line mode (standard output not a terminal), or
// the screen model of the tests.
#pragma once

#include <cstdint>
#include <source_location>
#include <string_view>

class ConsoleBackEnd {
public:
    virtual ~ConsoleBackEnd() = default;
    // Width 0 means no width: nothing wraps and the fit rule never acts.
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    // True for line mode, where the error stop also explains itself in words
    // on standard error.
    virtual bool LineMode() const { return false; }
    virtual void Clear() = 0;
    // Shows bytes as cells from (row, column) on that row only.
    virtual void Put(int row, int column, std::string_view bytes) = 0;
    // The cursor goes to column 1 of the next row; scroll is true when it
    // stood on the last row and the screen moves up one row.
    virtual void LineEnd(bool scroll) = 0;
    // A line, a clear or the report is complete, or the run is about to
    // wait or end: send what is held back.
    virtual void Flush() {}
    // Discards keys typed but not yet read (on a break request).
    virtual void DiscardPendingInput() {}
    // The process ends with the console cursor at (row, column).
    virtual void Finish(int row, int column) = 0;
};

// The back end in use; the entry point installs one before the run.
void SetConsoleBackEnd(ConsoleBackEnd* backEnd);
ConsoleBackEnd* CurrentConsoleBackEnd();

// Every cell blank, cursor at row 1, column 1.
void ClearConsole();

// Honours a pending break request instead of writing; otherwise applies the
// fit rule and shows each byte as one cell at the cursor. The back end gets
// it sent with the next line end, clear, report or FlushConsole.
void WriteConsoleText(std::string_view text);

// As WriteConsoleText of ConsoleNumberText(n); a pending arithmetic error
// ends the run with its number instead.
void WriteConsoleNumber(std::int64_t n,
                        std::source_location where = std::source_location::current());

// Shows each byte as one cell at the cursor, wrapping after column Width,
// with no fit rule and no break test: the plain output of the error report.
void ShowConsoleBytes(std::string_view text);

// Cursor to column 1 of the next row, scrolling on the last row.
void EndConsoleLine();

// Sends held-back output. Used before the process ends or waits.
void FlushConsole();

// The end of the process: the back end leaves the host's terminal or stream
// as the user expects it (prompt on a fresh row).
void FinishConsole();

int ConsoleRow();
int ConsoleColumn();
