// The console back ends over standard output. On a terminal the console is
// the terminal's screen: cells placed by cursor positioning, every byte drawn
// as its code page 437 glyph, key echo off for the run. Elsewhere (a pipe, a
// file) line mode writes the bytes as they are, a line end as "\n".
#include "system/host_console.h"

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>

#include "system/cp437.h"

namespace {

// Sends all of `out` to standard output in as few writes as the host allows
// and empties it. A failing write (a closed pipe or terminal) drops the rest:
// the run goes on without its console.
void SendAll(std::string& out) {
    const char* p = out.data();
    std::size_t left = out.size();
    while (left > 0) {
        const ssize_t n = ::write(STDOUT_FILENO, p, left);
        if (n > 0) {
            p += n;
            left -= static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd wait{STDOUT_FILENO, POLLOUT, 0};
            if (::poll(&wait, 1, -1) < 0 && errno != EINTR) break;
        } else {
            break;
        }
    }
    out.clear();
}

class LineModeConsole : public ConsoleBackEnd {
public:
    int Width() const override { return 0; }
    int Height() const override { return 0; }
    bool LineMode() const override { return true; }
    void Clear() override {}
    void Put(int, int, std::string_view bytes) override {
        if (bytes.empty()) return;
        out_.append(bytes);
        atLineStart_ = false;
    }
    void LineEnd(bool) override {
        out_ += '\n';
        atLineStart_ = true;
    }
    void Flush() override { SendAll(out_); }
    void Finish(int, int) override {
        if (!atLineStart_) LineEnd(false);
        Flush();
    }

private:
    std::string out_;
    bool atLineStart_ = true;
};

// The terminal's modes as found, for the restoring signal handler.
termios savedModes{};
volatile std::sig_atomic_t modesSaved = 0;

constexpr int EndSignals[] = {SIGTERM, SIGHUP, SIGQUIT};

// Terminal control from a background job: with SIGTTOU blocked the call is
// done instead of stopping the process. Async-signal-safe.
class TtouBlocked {
public:
    TtouBlocked() {
        sigset_t ttou;
        sigemptyset(&ttou);
        sigaddset(&ttou, SIGTTOU);
        sigprocmask(SIG_BLOCK, &ttou, &previous_);
    }
    ~TtouBlocked() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }
    TtouBlocked(const TtouBlocked&) = delete;
    TtouBlocked& operator=(const TtouBlocked&) = delete;

private:
    sigset_t previous_;
};

void SetModes(const termios& modes) {
    TtouBlocked blocked;
    ::tcsetattr(STDOUT_FILENO, TCSANOW, &modes);
}

void FlushInput() {
    TtouBlocked blocked;
    ::tcflush(STDOUT_FILENO, TCIFLUSH);
}

// Puts the terminal back and ends the process by the signal's own default
// action. Only async-signal-safe calls.
void RestoreModesAndEnd(int signalNumber) {
    if (modesSaved != 0) SetModes(savedModes);
    ::signal(signalNumber, SIG_DFL);
    ::raise(signalNumber);
}

class TerminalConsole : public ConsoleBackEnd {
public:
    TerminalConsole() {
        winsize size{};
        if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
            width_ = size.ws_col;
            height_ = size.ws_row;
        }
        TurnEchoOff();
        out_ = "\x1b[0m";   // the terminal's default colours
    }

    ~TerminalConsole() override { RestoreModes(); }

    TerminalConsole(const TerminalConsole&) = delete;
    TerminalConsole& operator=(const TerminalConsole&) = delete;

    int Width() const override { return width_; }
    int Height() const override { return height_; }

    void Clear() override {
        out_ += "\x1b[0m\x1b[H\x1b[2J";
        row_ = 1;
        column_ = 1;
    }

    void Put(int row, int column, std::string_view bytes) override {
        MoveTo(row, column);
        for (const char b : bytes) out_ += Cp437Glyph(static_cast<unsigned char>(b));
        row_ = row;
        column_ = column + static_cast<int>(bytes.size());
    }

    // Scrolling: a line feed on the bottom row moves the whole screen up.
    void LineEnd(bool scroll) override {
        if (scroll) {
            MoveTo(height_, 1);
            out_ += '\n';
            row_ = height_;
        } else {
            ++row_;
        }
        column_ = 1;
    }

    // The terminal cursor is left where the console cursor stands, so that
    // whatever else writes to the terminal meanwhile appears there.
    void Flush() override {
        if (column_ <= width_) MoveTo(row_, column_);
        SendAll(out_);
    }

    void DiscardPendingInput() override { FlushInput(); }

    // The prompt that follows starts at column 1 on a row of its own: the
    // cursor's row when it stands at column 1, the row below otherwise.
    void Finish(int row, int column) override {
        out_ += "\x1b[0m\x1b[?25h";
        MoveTo(row, 1);
        if (column != 1) out_ += '\n';
        SendAll(out_);
        RestoreModes();
    }

private:
    void MoveTo(int row, int column) {
        out_ += "\x1b[" + std::to_string(row) + ';' + std::to_string(column) + 'H';
    }

    // Keys typed during the run are not echoed; Ctrl+C still raises SIGINT,
    // but does not make the terminal driver throw away output already
    // written and not yet shown (NOFLSH): the screen keeps every line the
    // console placed. Typed keys are discarded when the break is honoured.
    void TurnEchoOff() {
        if (::tcgetattr(STDOUT_FILENO, &savedModes) != 0) return;
        modesSaved = 1;
        struct sigaction restore {};
        restore.sa_handler = RestoreModesAndEnd;
        sigemptyset(&restore.sa_mask);
        for (std::size_t i = 0; i < std::size(EndSignals); ++i) {
            ::sigaction(EndSignals[i], &restore, &previousActions_[i]);
        }
        termios quiet = savedModes;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHOCTL);
        quiet.c_lflag |= NOFLSH;
        SetModes(quiet);
        ownsModes_ = true;
    }

    void RestoreModes() {
        if (!ownsModes_) return;
        ownsModes_ = false;
        SetModes(savedModes);
        modesSaved = 0;
        for (std::size_t i = 0; i < std::size(EndSignals); ++i) {
            ::sigaction(EndSignals[i], &previousActions_[i], nullptr);
        }
    }

    int width_ = 80;
    int height_ = 25;
    int row_ = 1;
    int column_ = 1;
    std::string out_;
    bool ownsModes_ = false;
    struct sigaction previousActions_[std::size(EndSignals)] {};
};

}  // namespace

std::unique_ptr<ConsoleBackEnd> MakeHostConsole() {
    if (::isatty(STDOUT_FILENO)) return std::make_unique<TerminalConsole>();
    return std::make_unique<LineModeConsole>();
}
