// The console back end interface, and the host's back ends behind it: the
// terminal (or a console window) when standard output is one, line mode
// otherwise. The console itself (cursor, fit rule, wrapping, scrolling) is
// dos/console.h, above this layer.
#pragma once

#include <memory>
#include <string_view>

class ConsoleBackEnd {
public:
    virtual ~ConsoleBackEnd() = default;
    // Width 0 means no width: nothing wraps and the fit rule never acts.
    // The console asks both at the start of each row (and at a clear): a
    // change of size applies from the next row on.
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    // True for line mode, where the error stop also explains itself in words
    // on standard error.
    virtual bool LineMode() const { return false; }
    virtual void Clear() = 0;
    // Blanks one row as Clear does; the cursor goes to its column 1.
    virtual void EraseRow(int row) = 0;
    // Shows bytes as cells from (row, column) on that row only.
    virtual void Put(int row, int column, std::string_view bytes) = 0;
    // The cursor goes to column 1 of the next row; scroll is true when it
    // stood on the last row and the screen moves up one row.
    virtual void LineEnd(bool scroll) = 0;
    // Put of `first` at (row, column), of `second` right after it, then
    // LineEnd(scroll) and Flush, in one call: a line that fits the rest of
    // its row. Either text may be empty, and is then not put.
    virtual void PutLine(int row, int column, std::string_view first, std::string_view second, bool scroll) {
        if (!first.empty()) Put(row, column, first);
        if (!second.empty()) Put(row, column + static_cast<int>(first.size()), second);
        LineEnd(scroll);
        Flush();
    }
    // A line, a clear or the report is complete, or the run is about to
    // wait or end: send what is held back.
    virtual void Flush() {}
    // Discards keys typed but not yet read (on a break request).
    virtual void DiscardPendingInput() {}
    // The process ends with the console cursor at (row, column).
    virtual void Finish(int row, int column) = 0;
};

// Chooses the back end for standard output. The terminal back end takes the
// terminal's size (80 x 25 when it gives none), turns key echo off for the
// run and puts the terminal back as it found it in Finish.
std::unique_ptr<ConsoleBackEnd> MakeHostConsole();
