// The console: a screen of Width x Height cells with the program's own
// cursor, the fit rule, wrapping and scrolling. What the cells become is up
// to a back end (host/console.h): the terminal, line mode (standard
// output not a terminal), or the screen model of the tests.
#pragma once

#include <cstdint>
#include <source_location>
#include <string_view>

#include "host/console.h"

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

// WriteConsoleText(text), WriteConsoleNumber(n), EndConsoleLine(): the same
// cells, break tests and ends, in one call to the back end when the line
// fits the rest of the cursor's row. The run's progress lines.
void WriteConsoleLine(std::string_view text, std::int64_t n,
                      std::source_location where = std::source_location::current());

// Ends the run as a break request (typed keys discarded, exit 130) when one
// is pending; the text and number writers call it before they write.
void HonourBreakRequest();

// Shows each byte as one cell at the cursor, wrapping after column Width,
// with no fit rule and no break test: the plain output of the error report.
void ShowConsoleBytes(std::string_view text);

// A notice while the run waits, given the program's bytes: on a screen
// "romlist: " and the text from row 1, column 1 of a cleared screen, until
// EndNotice blanks its rows again and puts the cursor back, leaving the
// screen as it was before; in line mode explained in words at once (its
// bytes as code page 437 glyphs), and EndNotice does nothing.
void ShowNotice(std::string_view text);
void EndNotice();

// Cursor to column 1 of the next row, scrolling on the last row.
void EndConsoleLine();

// Sends held-back output. Used before the process ends or waits.
void FlushConsole();

// The end of the process: the back end leaves the host's terminal or stream
// as the user expects it (prompt on a fresh row).
void FinishConsole();

int ConsoleRow();
int ConsoleColumn();
