// The host console in line mode (standard output a pipe): the exact bytes,
// each line ended as the platform ends text lines (LineEnd).
#include <gtest/gtest.h>

#include <functional>
#include <source_location>
#include <string>

#include "dos/code_position.h"
#include "dos/console.h"
#include "dos/error_stop.h"
#include "support/host_console_run.h"
#include "support/run_program.h"

namespace {

void IgnoreDiagnostic(std::string_view) {}

TEST(LineModeConsoleTest, WritesTheConsoleLinesAsTheyAre) {
    SetDiagnosticSink(IgnoreDiagnostic);
    const std::source_location errorSite = std::source_location::current();
    const std::string n = LineEnd;
    struct Case {
        const char* name;
        std::function<void()> script;
        std::string expected;
    };
    const Case cases[] = {
        {"normal run of three CDs",
         [] {
             ClearConsole();
             for (int cd = 1; cd <= 3; ++cd) ProgressLine(cd);
             for (int i = 0; i < 3; ++i) EndConsoleLine();
             WriteConsoleText("Finished!");
         },
         "Processing Offline CD # 1 " + n + "Processing Offline CD # 2 " + n + "Processing Offline CD # 3 " + n +
             n + n + n + "Finished!" + n},
        {"progress lines each in one call",
         [] {
             for (int cd = 9; cd <= 10; ++cd) WriteConsoleLine("Processing Offline CD #", cd);
             WriteConsoleText("Finished!");
         },
         "Processing Offline CD # 9 " + n + "Processing Offline CD # 10 " + n + "Finished!" + n},
        {"error right after the first progress line",
         [&] {
             ClearConsole();
             ProgressLine(1);
             ErrorStop(76, "LISTS", errorSite);
         },
         "Processing Offline CD # 1 " + n + n + "Error 76 at pgm-ctr: " + std::to_string(CodePositionOf(errorSite)) +
             n},
        {"bytes unmapped, no width, no line end added at column 1",
         [] {
             ClearConsole();
             WriteConsoleText(std::string(200, 'x'));
             WriteConsoleText(std::string("\x01\xB3\0\x1b\n", 5));
             EndConsoleLine();
         },
         std::string(200, 'x') + std::string("\x01\xB3\0\x1b\n", 5) + n},
        {"clear writes nothing", [] { ClearConsole(); }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LineModeOutput(c.script), c.expected);
    }
    SetDiagnosticSink(nullptr);
}

// The held bytes grow with the longest line and start afresh after each
// send: short lines after a long one, and a long one after short ones, also
// a line in one call, the first on a fresh console (with room made for its
// line end too: the sanitizers see a byte past it).
TEST(LineModeConsoleTest, LinesOfAnyLengthFollowEachOther) {
    const std::string n = LineEnd;
    const std::string longText(5000, 'y');
    const std::string output = LineModeOutput([&] {
        WriteConsoleLine(longText, 1);
        WriteConsoleText("ab");
        EndConsoleLine();
        WriteConsoleText("cd");
        WriteConsoleText(longText);
        EndConsoleLine();
        WriteConsoleText("e");
        EndConsoleLine();
        WriteConsoleLine(longText + longText + longText, 2);
        WriteConsoleText(longText + longText);
        WriteConsoleNumber(7);
    });
    EXPECT_EQ(output, longText + " 1 " + n + "ab" + n + "cd" + longText + n + "e" + n + longText + longText + longText +
                          " 2 " + n + longText + longText + " 7 " + n);
}

TEST(LineModeConsoleTest, IsChosenOffATerminalAndHasNoWidth) {
    bool lineMode = false;
    int width = -1;
    LineModeOutput([&] {
        lineMode = CurrentConsoleBackEnd()->LineMode();
        width = CurrentConsoleBackEnd()->Width();
    });
    EXPECT_TRUE(lineMode);
    EXPECT_EQ(width, 0);
}

}  // namespace
