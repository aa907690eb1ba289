// The program on real terminals: its screens in tmux panes of several sizes
// (progress lines, scrolling, the fit rule, wrapping, the error report, code
// page 437 glyphs), the shell's prompt on a fresh row after every end,
// Ctrl+C typed on a pseudo-terminal that nobody reads, with the terminal's
// modes the same after the run as before, Ctrl+Z then `fg`, a run started in
// the background and one that ignores Ctrl+Z.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "support/held_lock.h"
#include "support/run_program.h"
#include "support/scratch_dir.h"
#include "support/site_fixture.h"
#include "support/terminal_harness.h"

namespace {

std::string Progress(int cd) { return "Processing Offline CD # " + std::to_string(cd) + " "; }

std::vector<std::string> ProgressRows(int first, int last) {
    std::vector<std::string> rows;
    for (int cd = first; cd <= last; ++cd) rows.push_back(Progress(cd));
    return rows;
}

std::vector<std::string> Joined(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// A line as the terminal wraps it onto rows of `width`.
std::vector<std::string> Wrapped(const std::string& line, std::size_t width) {
    std::vector<std::string> rows;
    for (std::size_t at = 0; at < line.size(); at += width) rows.push_back(line.substr(at, width));
    return rows;
}

// "{N}" in an expected row stands for the digits of a code position.
bool RowMatches(const std::string& actual, const std::string& expected) {
    const std::size_t at = expected.find("{N}");
    if (at == std::string::npos) return actual == expected;
    const std::string head = expected.substr(0, at);
    const std::string tail = expected.substr(at + 3);
    if (actual.size() < head.size() + tail.size() + 1 || actual.compare(0, head.size(), head) != 0 ||
        actual.compare(actual.size() - tail.size(), tail.size(), tail) != 0)
        return false;
    const std::string digits = actual.substr(head.size(), actual.size() - head.size() - tail.size());
    return std::regex_match(digits, std::regex("[1-9][0-9]*"));
}

// "{site}" in an expected row stands for the site's directory: the row is a
// line of words, wrapped onto rows of `width` once it is known.
std::vector<std::string> WithSite(const std::vector<std::string>& rows, const std::string& site, int width) {
    std::vector<std::string> out;
    for (std::string row : rows) {
        const std::size_t at = row.find("{site}");
        if (at == std::string::npos) {
            out.push_back(row);
            continue;
        }
        row.replace(at, 6, site);
        for (std::string& part : Wrapped(row, static_cast<std::size_t>(width))) out.push_back(std::move(part));
    }
    return out;
}

std::string Shown(const std::vector<std::string>& rows) {
    std::string text;
    for (std::size_t i = 0; i < rows.size(); ++i) text += std::to_string(i + 1) + "|" + rows[i] + "|\n";
    return text;
}

// The rows given from the top, and every further row empty.
::testing::AssertionResult ShowsRows(const std::vector<std::string>& actual,
                                     const std::vector<std::string>& expected) {
    bool same = actual.size() >= expected.size();
    for (std::size_t i = 0; same && i < actual.size(); ++i)
        same = RowMatches(actual[i], i < expected.size() ? expected[i] : "");
    if (same) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the screen shows\n"
                                         << Shown(actual) << "instead of\n"
                                         << Shown(expected);
}

void ExpectTerminalLeftAsFound(const PaneScreen& screen) {
    EXPECT_TRUE(screen.plainAttributes) << "a colour or attribute is left on";
    EXPECT_EQ(screen.modeFlags, FreshPaneModeFlags());
}

// ---- runs in a pane --------------------------------------------------------

struct PaneCase {
    const char* name;
    int width;
    int height;
    const char* cdCount;   // line 3 of romlist.cfg; nullptr: no romlist.cfg
    bool listDir;          // the list directory exists
    // The screen from the top, ending with the shell's marker where the
    // program left the cursor; rows not given are empty.
    std::vector<std::string> rows;
    std::vector<std::string> scrolledOff;
    const char* argument = nullptr;   // given to the program when not null
};

const std::string Message = "Processing Offline CD #";
const std::vector<std::string> Closing = {"", "", "", "Finished!"};

const PaneCase PaneCases[] = {
    {"ThreeCds", 80, 25, "3", true,
     Joined({ProgressRows(1, 3), Closing, {StatusMarker(0)}}), {}},
    // 30 progress lines, 3 empty rows, "Finished!" and the row its line end
    // leads to make 35 rows: on 25 rows the first 10 have scrolled off and
    // the cursor, where the prompt starts, is on the bottom row.
    {"ThirtyCdsScroll", 80, 25, "30", true,
     Joined({ProgressRows(11, 30), Closing, {StatusMarker(0)}}), ProgressRows(1, 10)},
    // 23 + 3 > 25: the number moves to the next row.
    {"FitRuleMovesTheNumber", 25, 12, "3", true,
     Joined({{Message, " 1 ", Message, " 2 ", Message, " 3 "}, Closing, {StatusMarker(0)}}), {}},
    // 26 characters fill the row; the cursor goes on to the next row at
    // once, so each line end leaves an empty row. The line of CD 4 fills the
    // bottom row: the screen scrolls as its last cell is written.
    {"ProgressLineFillsTheRow", 26, 7, "4", true,
     Joined({{Progress(4), ""}, Closing, {StatusMarker(0)}}),
     {Progress(1), "", Progress(2), "", Progress(3), ""}},
    // The message is longer than a row and wraps; the number after
    // "ffline CD #" still moves to the next row by the fit rule.
    {"MessageWraps", 12, 16, "2", true,
     Joined({{"Processing O", "ffline CD #", " 1 ", "Processing O", "ffline CD #", " 2 "}, Closing,
             {StatusMarker(0)}}),
     {}},
    // Every end with a report or the invalid line: once the terminal is
    // given back, the line in words that line mode writes to standard error.
    {"InvalidCdCount", 80, 25, "0", true,
     {"INVALID ROMLIST.CFG FILE!!!", "romlist: invalid romlist.cfg: the CD count on line 3 must be 1 to 9999",
      StatusMarker(1)},
     {}},
    {"MissingConfig", 80, 25, nullptr, true,
     {"", "Error 53 at pgm-ctr: {N}",
      "romlist: error 53: file not found: romlist.cfg (there is none at {site}/romlist.cfg; start romlist in the "
      "site directory, the one that holds romlist.cfg)",
      StatusMarker(53)},
     {}},
    {"ErrorAfterProgressLine", 80, 25, "2", false,
     {Progress(1), "", "Error 76 at pgm-ctr: {N}", "romlist: error 76: path not found: LISTS\\cd1.lst",
      "romlist: no list was changed", StatusMarker(76)},
     {}},
    // The line end before the report scrolls, and so does the one that puts
    // the prompt below the report; the line in words scrolls it further.
    {"ErrorOnTheBottomRow", 80, 2, "2", false, {"romlist: no list was changed", StatusMarker(76)},
     {Progress(1), "", "Error 76 at pgm-ctr: {N}", "romlist: error 76: path not found: LISTS\\cd1.lst"}},
    // An argument that is no option: nothing is drawn, nothing is done.
    {"UnknownArgument", 80, 25, "3", true,
     {"romlist: unknown argument --hlep (did you mean --help?); nothing was done",
      "Usage: romlist [--check | --help | --version]", StatusMarker(2)},
     {}, "--hlep"},
};

void PrintTo(const PaneCase& c, std::ostream* out) { *out << c.name; }

class PaneRun : public ::testing::TestWithParam<PaneCase> {};

TEST_P(PaneRun, ShowsTheScreenAndLeavesThePromptOnAFreshRow) {
    const PaneCase& c = GetParam();
    TestSite site;
    if (c.cdCount != nullptr) site.WriteConfig("BASE", "LISTS", c.cdCount);
    site.WriteDatabase({1, 2});
    if (c.listDir) site.MakeDir("LISTS");

    std::vector<std::string> command = TargetCommand(RomlistPath());
    if (c.argument != nullptr) command.push_back(c.argument);
    const PaneScreen screen = RunInPane(c.width, c.height, site.Root().string(), command);
    ASSERT_TRUE(screen.ok);
    ASSERT_EQ(static_cast<int>(screen.rows.size()), c.height);
    // The marker row holds the exit status, and " modes changed" when the
    // terminal's modes were not given back.
    EXPECT_TRUE(ShowsRows(screen.rows, WithSite(c.rows, site.Root().string(), c.width)));
    EXPECT_TRUE(ShowsRows(screen.scrolledOff, c.scrolledOff)) << "above the screen";
    EXPECT_EQ(screen.scrolledOff.size(), c.scrolledOff.size());
    ExpectTerminalLeftAsFound(screen);
}

INSTANTIATE_TEST_SUITE_P(Screens, PaneRun, ::testing::ValuesIn(PaneCases),
                         [](const ::testing::TestParamInfo<PaneCase>& info) { return info.param.name; });

// ---- waiting for another run ------------------------------------------------

// While another run holds the list directory, the wait is told on the screen
// for as long as it lasts; once it ends, the screen is that of a run that
// never waited.
TEST(TerminalWait, TheWaitIsToldOnTheScreenAndLeavesNoTrace) {
    TestSite site;
    site.WriteConfig("BASE", "LISTS", "3");
    site.WriteDatabase({1, 2, 3});
    site.MakeDir("LISTS");
    HeldDirectoryLock lock(site.Path("LISTS").string());
    ASSERT_TRUE(lock.Held());

    const std::string notice = "romlist: waiting for another run on the list directory LISTS to end";
    std::vector<std::string> first, later;
    const PaneScreen screen =
        RunInPane(80, 25, site.Root().string(), TargetCommand(RomlistPath()), [&](const auto& visibleRows) {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            do {
                first = visibleRows();
            } while ((first.empty() || first[0] != notice) && std::chrono::steady_clock::now() < deadline);
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            later = visibleRows();
            lock.Release();
        });
    ASSERT_TRUE(screen.ok);
    EXPECT_TRUE(ShowsRows(first, {notice}));
    EXPECT_TRUE(ShowsRows(later, {notice})) << "the notice went while the wait went on";
    EXPECT_TRUE(ShowsRows(screen.rows, Joined({ProgressRows(1, 3), Closing, {StatusMarker(0)}})));
    EXPECT_TRUE(screen.scrolledOff.empty()) << Shown(screen.scrolledOff);
    ExpectTerminalLeftAsFound(screen);
}

// ---- bytes the run never writes ---------------------------------------------

std::string Hex(int first, int last) {
    static const char digits[] = "0123456789ABCDEF";
    std::string hex;
    for (int b = first; b <= last; ++b) {
        hex += digits[b / 16];
        hex += digits[b % 16];
    }
    return hex;
}

TEST(TerminalGlyphs, ControlAndHighBytesShowAsCodePage437Glyphs) {
    ScratchDir dir;
    // One text of 160 bytes, wrapped by the console into rows of 32 cells,
    // then 7Fh on a row of its own. A raw control byte would move the cursor
    // or draw nothing, and break the rows.
    std::vector<std::string> command = TargetCommand(CONSOLE_WRITER_BINARY);
    command.insert(command.end(), {Hex(0x00, 0x1F) + Hex(0x80, 0xFF), "7F"});
    const PaneScreen screen = RunInPane(32, 8, dir.path(), command);
    ASSERT_TRUE(screen.ok);
    const std::vector<std::string> glyphs = {
        " ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼",   // 00h-1Fh, 00h as a blank
        "ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒ",   // 80h-9Fh
        "áíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐",   // A0h-BFh
        "└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀",   // C0h-DFh
        "αßΓπΣσ\u00B5τΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0",   // E0h-FFh
        "⌂",                                  // 7Fh
        StatusMarker(0),
    };
    EXPECT_TRUE(ShowsRows(screen.rows, glyphs));
    ExpectTerminalLeftAsFound(screen);
}

// ---- Ctrl+C while nobody reads the terminal -------------------------------

TEST(TerminalBreak, CtrlCTypedMidRunEndsItSayingNoListChangedAndGivesTheModesBack) {
    constexpr int CdCount = 9999;   // far more output than the terminal holds unread
    TestSite site;
    MakeOneRecordPerCdSite(site, CdCount);   // every CD done leaves its list

    bool held = false;
    const TerminalRun run = RunOnPseudoTerminal(TargetCommand(RomlistPath()), site.Root().string(), 80, 25,
                                                [&](int pid, int master) {
                                                    held = WaitUntilOutputHeld(master, pid);
                                                    // Keys, Ctrl+C, more keys and Enter,
                                                    // all while the run waits to write.
                                                    const std::string typed = "qz\x03xy\r";
                                                    EXPECT_EQ(::write(master, typed.data(), typed.size()),
                                                              static_cast<ssize_t>(typed.size()));
                                                });
    ASSERT_TRUE(held) << "the run was not held mid-way";
    EXPECT_EQ(run.exitStatus, 130) << "signal " << run.signal;
    EXPECT_EQ(run.out.find("Finished!"), std::string::npos);
    for (const char* echoed : {"^C", "\x03", "qz", "xy"})
        EXPECT_EQ(run.out.find(echoed), std::string::npos) << "echoed: " << echoed;
    EXPECT_TRUE(run.modesKept);
    EXPECT_EQ(run.pendingInput, 0) << "keys typed during the run are left for the shell";

    // None of the run's lists is left, nor a file of its own.
    EXPECT_TRUE(site.List("LISTS").empty());

    // What the terminal was sent, shown on a terminal of the same size: the
    // progress lines of the CDs done, every one whole, then, once the
    // terminal is given back, where the break came (two rows at 80 columns)
    // and that no list changed, and the prompt's row. The break may have
    // come between the message and the number of the next CD, which then
    // has the message alone.
    site.WriteFile("terminal.out", run.out);
    const PaneScreen screen = RunInPane(80, 25, site.Root().string(), {"cat", "terminal.out"});
    ASSERT_TRUE(screen.ok);
    constexpr int WordRows = 2;
    constexpr int AboveWords = 24 - WordRows - 1;   // the rows of the progress lines
    const bool messageAlone = screen.rows[AboveWords - 1] == Message;
    const int lastRow = AboveWords - (messageAlone ? 2 : 1);
    const std::string& last = screen.rows[static_cast<std::size_t>(lastRow)];
    ASSERT_TRUE(last.starts_with(Message + " ")) << last;
    const int done = std::atoi(last.c_str() + Message.size() + 1);   // the last CD whose line was shown
    ASSERT_GT(done, 24);
    ASSERT_LT(done, CdCount);
    const std::vector<std::string> words =
        Wrapped("romlist: interrupted by Ctrl+C at CD " + std::to_string(done + 1) + " of " + std::to_string(CdCount) +
                    ", before the lists were put in place",
                80);
    ASSERT_EQ(words.size(), static_cast<std::size_t>(WordRows));
    std::vector<std::string> expected = ProgressRows(done - lastRow, done);
    if (messageAlone) expected.push_back(Message);
    expected.insert(expected.end(), words.begin(), words.end());
    expected.push_back("romlist: no list was changed");
    expected.push_back(StatusMarker(0));   // the status of cat
    EXPECT_TRUE(ShowsRows(screen.rows, expected));
    EXPECT_TRUE(screen.plainAttributes);
}

// SIGTERM while nobody reads the terminal ends the run without waiting for
// the reader: by the signal, the terminal's modes given back and the old
// list as it was (what the terminal would not take is dropped).
TEST(TerminalBreak, SigtermWhileTheTerminalIsHeldEndsTheRunChangingNoList) {
    constexpr int CdCount = 9999;
    TestSite site;
    MakeOneRecordPerCdSite(site, CdCount);
    site.WriteFile("LISTS/cd1.lst", "old\r\n");

    bool held = false, endedUnread = false;
    const TerminalRun run = RunOnPseudoTerminal(TargetCommand(RomlistPath()), site.Root().string(), 80, 25,
                                                [&](int pid, int master) {
                                                    held = WaitUntilOutputHeld(master, pid);
                                                    ::kill(pid, SIGTERM);
                                                    for (int waited = 0; waited < 10000 && !endedUnread; waited += 10) {
                                                        siginfo_t ended{};
                                                        endedUnread = ::waitid(P_PID, static_cast<id_t>(pid), &ended,
                                                                               WEXITED | WNOHANG | WNOWAIT) == 0 &&
                                                                      ended.si_pid != 0;
                                                        std::this_thread::sleep_for(std::chrono::milliseconds(10));
                                                    }
                                                });
    ASSERT_TRUE(held) << "the run was not held mid-way";
    EXPECT_TRUE(endedUnread) << "the run waited for the terminal";
    EXPECT_EQ(run.signal, SIGTERM) << "exit status " << run.exitStatus;
    EXPECT_TRUE(run.modesKept);
    EXPECT_EQ(site.List("LISTS"), std::vector<std::string>{"cd1.lst"});
    EXPECT_EQ(site.ReadFile("LISTS/cd1.lst"), "old\r\n");
}

// ---- Ctrl+Z and fg -----------------------------------------------------------

// Stopped mid-run, the shell gets the terminal in its own modes; `fg` turns
// key echo off again, and the run ends as usual, on the screen of a normal
// run and with the modes given back.
TEST(TerminalJobControl, CtrlZGivesTheShellItsModesAndFgTakesThemAgain) {
    constexpr int CdCount = 9999;   // far more output than the terminal holds unread
    TestSite site;
    MakeOneRecordPerCdSite(site, CdCount);   // every CD done leaves its list

    const StoppedJobRun job = RunStoppedAndContinued(TargetCommand(RomlistPath()), site.Root().string(), 80, 25);
    ASSERT_TRUE(job.held) << "the run was not held mid-way";
    ASSERT_TRUE(job.stopped) << "Ctrl+Z did not stop the run";
    EXPECT_TRUE(job.modesGivenBack) << "the shell got the terminal in the run's modes";
    EXPECT_TRUE(job.quietAgain) << "after fg, typed keys would echo";
    EXPECT_EQ(job.run.exitStatus, 0) << "signal " << job.run.signal;
    EXPECT_TRUE(job.run.modesKept);
    EXPECT_EQ(job.run.out.find("^Z"), std::string::npos);
    EXPECT_EQ(site.List("LISTS").size(), static_cast<std::size_t>(CdCount));

    site.WriteFile("terminal.out", job.run.out);
    const PaneScreen screen = RunInPane(80, 25, site.Root().string(), {"cat", "terminal.out"});
    ASSERT_TRUE(screen.ok);
    EXPECT_TRUE(ShowsRows(screen.rows, Joined({ProgressRows(CdCount - 19, CdCount), Closing, {StatusMarker(0)}})));
    EXPECT_TRUE(screen.plainAttributes);
}

// Started with `romlist &`, the run writes until the terminal is full and
// waits; meanwhile the shell's terminal keeps its modes (keys echo). `fg`
// makes it the foreground job: key echo goes off and the run ends as usual.
TEST(TerminalJobControl, ARunStartedInTheBackgroundLeavesTheShellsModesUntilFg) {
    constexpr int CdCount = 9999;
    TestSite site;
    MakeOneRecordPerCdSite(site, CdCount);

    const StoppedJobRun job = RunStoppedAndContinued(TargetCommand(RomlistPath()), site.Root().string(), 80, 25,
                                                     JobStart::Background);
    ASSERT_TRUE(job.held) << "the run was not held mid-way";
    EXPECT_TRUE(job.modesLeftAlone) << "a background run changed the shell's terminal modes";
    EXPECT_TRUE(job.quietAgain) << "after fg, typed keys would echo";
    EXPECT_EQ(job.run.exitStatus, 0) << "signal " << job.run.signal;
    EXPECT_TRUE(job.run.modesKept);
    EXPECT_EQ(site.List("LISTS").size(), static_cast<std::size_t>(CdCount));
}

// Started after `trap '' TSTP`, the run keeps SIGTSTP ignored: Ctrl+Z does
// not stop it, and it ends as usual.
TEST(TerminalJobControl, ARunStartedWithTheStopSignalIgnoredIsNotStoppedByCtrlZ) {
    constexpr int CdCount = 9999;
    TestSite site;
    MakeOneRecordPerCdSite(site, CdCount);

    const StoppedJobRun job = RunStoppedAndContinued(TargetCommand(RomlistPath()), site.Root().string(), 80, 25,
                                                     JobStart::StopKeyIgnored);
    ASSERT_TRUE(job.held) << "the run was not held mid-way";
    EXPECT_FALSE(job.stopped) << "Ctrl+Z stopped a run that ignores SIGTSTP";
    EXPECT_EQ(job.run.exitStatus, 0) << "signal " << job.run.signal;
    EXPECT_TRUE(job.run.modesKept);
    EXPECT_EQ(site.List("LISTS").size(), static_cast<std::size_t>(CdCount));
}

}  // namespace
