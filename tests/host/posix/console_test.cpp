// Tests of the POSIX console back ends: line mode on a closed pipe, and the
// terminal through a pseudo-terminal (what reaches the screen, key echo
// during the run, the modes given back at every end). The exact bytes of
// line mode are line_mode_console_test.cpp, for every platform.
#include "host/console.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <source_location>
#include <string>
#include <vector>

#include "dos/break_request.h"
#include "dos/code_position.h"
#include "dos/console.h"
#include "dos/error_stop.h"
#include "host/cp437.h"
#include "host/process.h"
#include "support/host_console_run.h"
#include "support/screen_model.h"

namespace {

// Runs `body` with standard output on `fd`, then puts standard output back.
// Nothing in the body may report to the test output.
void WithStandardOutputOn(int fd, const std::function<void()>& body) {
    // Text still held in the stdio buffer would otherwise be flushed after the switch and land
    // among the bytes read from `fd`, so it goes out to the real output first.
    std::fflush(stdout);
    // A second descriptor on the original output outlives the first dup2, which closes descriptor
    // 1, and is what the last dup2 copies back.
    const int saved = ::dup(STDOUT_FILENO);
    ::dup2(fd, STDOUT_FILENO);
    body();
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);
}

// ---- line mode -----------------------------------------------------------

TEST(LineModeConsoleTest, ClosedPipeIsIgnored) {
    // A write to a pipe without a reader raises SIGPIPE, whose default action ends the process. In
    // a child that shows up as a wait status instead of ending the whole test program.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        HostInstallBreakHandler(RequestBreak, RequestEnd);
        int ends[2];
        // The pipe is made inside the child, so closing `ends[0]` there leaves no reader anywhere.
        // Exit status 2 means that this preparation failed, 7 that the run came to its end.
        if (::pipe(ends) != 0) ::_exit(2);
        ::close(ends[0]);
        ::dup2(ends[1], STDOUT_FILENO);
        RunOnHostConsole([] {
            ProgressLine(1);
            WriteConsoleText("Finished!");
        });
        ::_exit(7);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 7);
}

// ---- terminal ------------------------------------------------------------

// A pseudo-terminal of Width x Height with echo on, as a shell leaves it.
class TerminalConsoleTest : public ::testing::Test {
protected:
    // The grid has 48 cells, so a script that writes all 256 byte values has to wrap and scroll
    // many times.
    static constexpr int Width = 12;
    static constexpr int Height = 4;

    void SetUp() override {
        // O_NOCTTY keeps the new terminal from becoming the controlling terminal of the test
        // process, which would then get its signals.
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(master_, 0);
        // grantpt and unlockpt have to come before the slave is opened, because a slave that is
        // still locked refuses the open.
        ASSERT_EQ(::grantpt(master_), 0);
        ASSERT_EQ(::unlockpt(master_), 0);
        slave_ = ::open(::ptsname(master_), O_RDWR | O_NOCTTY);
        ASSERT_GE(slave_, 0);
        winsize size{};
        size.ws_col = Width;
        size.ws_row = Height;
        ASSERT_EQ(::ioctl(slave_, TIOCSWINSZ, &size), 0);
        termios modes{};
        ASSERT_EQ(::tcgetattr(slave_, &modes), 0);
        // The flags are forced on, not left to the system's defaults. Otherwise a test that finds
        // ECHO cleared during the run could pass just because it was never set.
        modes.c_lflag |= ECHO | ECHOCTL | ISIG | ICANON;
        modes.c_oflag |= OPOST | ONLCR;
        ASSERT_EQ(::tcsetattr(slave_, TCSANOW, &modes), 0);
        // Read back from the terminal and not copied from `modes`: tcsetattr reports success when
        // it could make even one of the changes asked for.
        before_ = Modes();
    }

    void TearDown() override {
        // TearDown also runs when an ASSERT stopped SetUp halfway, and a descriptor never opened
        // is then still -1.
        if (slave_ >= 0) ::close(slave_);
        if (master_ >= 0) ::close(master_);
    }

    termios Modes() const {
        termios modes{};
        ::tcgetattr(slave_, &modes);
        return modes;
    }

    // The flag words and control characters are compared one by one, as a memcmp of the whole
    // structure could also compare padding. Line speeds are not looked at.
    static bool SameModes(const termios& a, const termios& b) {
        return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
               a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
    }

    // Everything the terminal has been sent so far.
    std::string Drain() const {
        std::string out;
        pollfd ready{master_, POLLIN, 0};
        char buffer[4096];
        // The slave stays open, so a read at the end of the output would block and not report an
        // end. The output counts as complete once nothing has arrived for 200 ms.
        while (::poll(&ready, 1, 200) > 0) {
            const ssize_t n = ::read(master_, buffer, sizeof buffer);
            if (n <= 0) break;
            out.append(buffer, static_cast<std::size_t>(n));
        }
        return out;
    }

    int master_ = -1;
    int slave_ = -1;
    termios before_{};
};

// Plays terminal output on a grid of cells the way a terminal does, for the
// sequences the back end may send. A character written past the last column
// is noted: the back end must never lean on the terminal's own wrapping.
struct TerminalScreen {
    TerminalScreen(int width, int height)
        : width(width), height(height), cells(height, std::vector<std::string>(width, " ")) {}

    void Play(const std::string& out) {
        std::size_t i = 0;
        while (i < out.size()) {
            const unsigned char b = static_cast<unsigned char>(out[i]);
            if (b == 0x1B) {
                i = Escape(out, i);
            } else if (b == '\r') {
                column = 1;
                ++i;
            } else if (b == '\n') {
                // A line feed moves down and keeps the column; going back to column 1 takes a
                // '\r'. On the bottom row the top row is dropped and a blank one added, so `row`
                // stays at `height`.
                if (row == height) {
                    cells.erase(cells.begin());
                    cells.emplace_back(width, " ");
                } else {
                    ++row;
                }
                ++i;
            } else {
                // The lead byte gives the length of a UTF-8 character, which fills one cell
                // whatever its byte count. E2h, for example, takes three bytes and moves the
                // column by one.
                std::size_t length = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
                // Filling the last cell is allowed and leaves `column` at `width` + 1. With 12
                // columns the 12th character is stored and the column becomes 13; only a 13th
                // before a '\r' or a cursor move sets the flag.
                if (column > width) {
                    wroteBeyondLastColumn = true;
                } else {
                    cells[row - 1][column - 1] = out.substr(i, length);
                }
                ++column;
                i += length;
            }
        }
    }

    std::size_t Escape(const std::string& out, std::size_t i) {
        if (i + 1 >= out.size() || out[i + 1] != '[') {
            unknown = true;
            return i + 1;
        }
        // The sequence runs to the first byte from 40h to 7Eh. For ESC [ 2 ; 1 H at 0, `end` is 5,
        // the parameters are "2;1" and the result is 6. A sequence cut off by the end of the
        // output counts as unknown and ends Play's loop.
        std::size_t end = i + 2;
        while (end < out.size() && !(out[end] >= 0x40 && out[end] <= 0x7E)) ++end;
        const std::string parameters = out.substr(i + 2, end - i - 2);
        const char final = end < out.size() ? out[end] : '\0';
        if (final == 'H') {
            row = 1;
            column = 1;
            // sscanf leaves a number that is absent at the 1 set above, so "3" alone means row 3,
            // column 1.
            if (!parameters.empty()) std::sscanf(parameters.c_str(), "%d;%d", &row, &column);
        } else if (final == 'J' && parameters == "2") {
            for (auto& r : cells) r.assign(width, " ");
        } else if (final == 'm' || (final == 'h' && parameters == "?25")) {
        } else {
            // Anything else, hiding the cursor with ?25l included, is noted, so the test fails for
            // that reason and not through a puzzling difference between screens.
            unknown = true;
        }
        return end + 1;
    }

    std::vector<std::string> Rows() const {
        std::vector<std::string> rows;
        for (const auto& r : cells) {
            std::string text;
            for (const auto& cell : r) text += cell;
            rows.push_back(text);
        }
        return rows;
    }

    int width;
    int height;
    std::vector<std::vector<std::string>> cells;
    int row = 1;
    int column = 1;
    bool wroteBeyondLastColumn = false;
    bool unknown = false;
};

// The screen model's rows drawn in code page 437 glyphs.
std::vector<std::string> GlyphRows(const ScreenModel& model) {
    std::vector<std::string> rows;
    for (int r = 1; r <= model.Height(); ++r) {
        std::string text;
        // The cast matters for bytes from 80h up, which are negative where char is signed.
        for (const char b : model.Row(r)) text += Cp437Glyph(static_cast<unsigned char>(b));
        rows.push_back(text);
    }
    return rows;
}

TEST_F(TerminalConsoleTest, ShowsTheSameScreenAsTheModelWithoutRawControlBytes) {
    std::string everyByte;
    for (int b = 0; b < 256; ++b) everyByte += static_cast<char>(b);
    struct Case {
        const char* name;
        std::function<void()> script;
        int promptRow;        // where the terminal cursor is left at the end
        bool promptScrolls;   // the prompt's row moved the screen up once more
    };
    // Each script runs twice, on the model and on the terminal, and starts with ClearConsole so
    // that both begin from the same screen.
    const Case cases[] = {
        {"every byte, wrapping and scrolling, ending on the bottom row off column 1",
         [&] {
             // "Finished!" ends at column 10 of the bottom row, so moving to a fresh line for the
             // prompt scrolls the screen once more than the script did.
             ClearConsole();
             WriteConsoleText("abc");
             WriteConsoleText(everyByte);
             EndConsoleLine();
             WriteConsoleText("Finished!");
         },
         Height, true},
        {"ending off column 1 above the bottom row", [] {
             ClearConsole();
             WriteConsoleText("abc");
         },
         2, false},
        {"ending at column 1 after a scroll",
         [] {
             ClearConsole();
             ProgressLine(1);
             ShowConsoleBytes("Error 6");
             EndConsoleLine();
         },
         Height, false},
        {"a full bottom row wraps and scrolls",
         [] {
             ClearConsole();
             // Three line ends bring the cursor from row 1 to row 4. The 12 characters then fill
             // that row, and the wrap scrolls and leaves the cursor at column 1 of a blank row.
             for (int i = 0; i < Height - 1; ++i) EndConsoleLine();
             WriteConsoleText("0123456789AB");
         },
         Height, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScreenModel model(Width, Height);
        SetConsoleBackEnd(&model);
        c.script();
        // The model is local to this pass of the loop, so it is detached before it goes away and
        // before the host console takes over.
        SetConsoleBackEnd(nullptr);

        WithStandardOutputOn(slave_, [&] { RunOnHostConsole(c.script); });
        // The master is read only after the run, so a script's whole output has to fit in the
        // pseudo-terminal's buffer. A much longer script would block while writing.
        const std::string out = Drain();

        for (const char ch : out) {
            const unsigned char b = static_cast<unsigned char>(ch);
            if (b < 0x20 || b == 0x7F) {
                EXPECT_TRUE(b == 0x1B || b == '\r' || b == '\n') << "raw byte " << int(b);
            }
        }
        EXPECT_NE(out.find("\x1b[?25h"), std::string::npos);

        TerminalScreen terminal(Width, Height);
        terminal.Play(out);
        EXPECT_FALSE(terminal.unknown);
        EXPECT_FALSE(terminal.wroteBeyondLastColumn);
        std::vector<std::string> expected = GlyphRows(model);
        // The model knows nothing of the prompt, so the extra scroll is applied to its rows by
        // hand: the top one goes and a blank one comes in below.
        if (c.promptScrolls) {
            expected.erase(expected.begin());
            expected.push_back(std::string(Width, ' '));
        }
        EXPECT_EQ(terminal.Rows(), expected);
        EXPECT_EQ(terminal.row, c.promptRow);
        EXPECT_EQ(terminal.column, 1);
        EXPECT_TRUE(SameModes(Modes(), before_));
    }
}

TEST_F(TerminalConsoleTest, EchoIsOffDuringTheRunAndTypedKeysCanBeDiscarded) {
    bool lineMode = true;
    int width = 0;
    int height = 0;
    termios during{};
    // The starting values are all wrong answers: if the body never runs or returns early, the
    // checks below fail instead of passing on untouched variables.
    int pendingBeforeDiscard = -1;
    int pendingAfterDiscard = -1;
    // In canonical mode input becomes readable a line at a time, so without the newline poll would
    // time out and FIONREAD would not count the keys.
    const std::string typed = "typed\n";
    WithStandardOutputOn(slave_, [&] {
        RunOnHostConsole([&] {
            ConsoleBackEnd* console = CurrentConsoleBackEnd();
            lineMode = console->LineMode();
            width = console->Width();
            height = console->Height();
            during = Modes();
            // Writing to the master is typing at the keyboard. The body cannot assert, since
            // standard output is the terminal under test, so it just returns.
            if (::write(master_, typed.data(), typed.size()) != static_cast<ssize_t>(typed.size())) return;
            pollfd ready{slave_, POLLIN, 0};
            ::poll(&ready, 1, 2000);
            ::ioctl(slave_, FIONREAD, &pendingBeforeDiscard);
            console->DiscardPendingInput();
            ::ioctl(slave_, FIONREAD, &pendingAfterDiscard);
        });
    });
    EXPECT_FALSE(lineMode);
    EXPECT_EQ(width, Width);
    EXPECT_EQ(height, Height);
    EXPECT_EQ(during.c_lflag & ECHO, 0u);
    EXPECT_EQ(during.c_lflag & ECHOCTL, 0u);
    // ISIG has to stay on, or the break key would arrive as an ordinary byte and no longer raise a
    // signal.
    EXPECT_NE(during.c_lflag & ISIG, 0u);
    EXPECT_EQ(pendingBeforeDiscard, static_cast<int>(typed.size()));
    EXPECT_EQ(pendingAfterDiscard, 0);
    EXPECT_EQ(Drain().find("typed"), std::string::npos);
    EXPECT_TRUE(SameModes(Modes(), before_));
}

TEST_F(TerminalConsoleTest, TerminalWithoutASizeCountsAs80By25) {
    winsize none{};
    ASSERT_EQ(::ioctl(slave_, TIOCSWINSZ, &none), 0);
    int width = 0;
    int height = 0;
    WithStandardOutputOn(slave_, [&] {
        RunOnHostConsole([&] {
            width = CurrentConsoleBackEnd()->Width();
            height = CurrentConsoleBackEnd()->Height();
        });
    });
    EXPECT_EQ(width, 80);
    EXPECT_EQ(height, 25);
}

TEST_F(TerminalConsoleTest, EndingSignalsGiveTheModesBack) {
    for (const int signalNumber : {SIGTERM, SIGHUP, SIGQUIT}) {
        SCOPED_TRACE(strsignal(signalNumber));
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // SIGQUIT dumps core by default, and the zero limit keeps the child from leaving a
            // core file behind.
            const rlimit noCore{0, 0};
            ::setrlimit(RLIMIT_CORE, &noCore);
            ::dup2(slave_, STDOUT_FILENO);
            // The console is still alive when the signal is raised and no destructor runs on that
            // way out, so the modes can only be given back by the handling of the signal itself.
            std::unique_ptr<ConsoleBackEnd> console = MakeHostConsole();
            termios during{};
            ::tcgetattr(STDOUT_FILENO, &during);
            // Status 3 means that echo was never turned off, in which case finding the old modes
            // afterwards would prove nothing. Status 4 means that the process outlived the signal.
            if ((during.c_lflag & ECHO) != 0) ::_exit(3);
            ::raise(signalNumber);
            ::_exit(4);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
        EXPECT_EQ(WTERMSIG(status), signalNumber);
        // Modes belong to the terminal and not to the process, so the parent sees through its own
        // descriptor what the child left.
        EXPECT_TRUE(SameModes(Modes(), before_));
    }
}

}  // namespace
