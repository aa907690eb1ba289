// The console back ends over standard output. On a terminal the console is
// the terminal's screen: cells placed by cursor positioning, every byte drawn
// as its code page 437 glyph, key echo off for the run. Elsewhere (a pipe, a
// file) line mode writes the bytes as they are, a line end as "\n".
#include "host/console.h"

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <initializer_list>
#include <iterator>
#include <string>

#include "host/cp437.h"
#include "host/line_mode_console.h"
#include "host/process.h"

namespace {

// True when standard output takes a write now.
bool TakesWriteNow() {
    pollfd ready{STDOUT_FILENO, POLLOUT, 0};
    return ::poll(&ready, 1, 0) == 1 && (ready.revents & POLLOUT) != 0;
}

// Sends all of `out` to standard output in as few writes as the host allows.
// A failing write (a closed pipe or terminal) drops the rest: the run goes
// on without its console. Once a request to end has come, so do a write
// that waits for its reader and one its reader would make wait: the run is
// to end, not to wait.
void SendAll(std::string_view out) {
    const char* p = out.data();
    std::size_t left = out.size();
    while (left > 0) {
        if (HostEndRequested() && !TakesWriteNow()) break;
        const ssize_t n = ::write(STDOUT_FILENO, p, left);
        if (n > 0) {
            p += n;
            left -= static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            if (HostEndRequested()) break;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd wait{STDOUT_FILENO, POLLOUT, 0};
            if (::poll(&wait, 1, -1) < 0 && (errno != EINTR || HostEndRequested())) break;
        } else {
            break;
        }
    }
}

// The terminal's modes. The run holds quiet modes on the terminal while it is
// the terminal's foreground job; it gives the terminal its own modes back at
// every end, when a signal ends it, and when Ctrl+Z stops it, and takes them
// again when `fg` continues it. This state is shared with the signal
// handlers: the main flow changes it only with those signals blocked.
termios savedModes{};                          // the terminal's own modes
volatile std::sig_atomic_t wantQuiet = 0;      // the terminal console is in use
volatile std::sig_atomic_t quietHeld = 0;      // the quiet modes are on the terminal now
volatile std::sig_atomic_t sending = 0;        // a console write is under way
volatile std::sig_atomic_t cursorRow = 0;      // where the last flush left the terminal's
volatile std::sig_atomic_t cursorColumn = 0;   // cursor; 0: not a cell of its own

constexpr int EndSignals[] = {SIGTERM, SIGHUP, SIGQUIT};

// Blocks the given signals for the life of the object. Async-signal-safe.
class SignalsBlocked {
public:
    explicit SignalsBlocked(std::initializer_list<int> signalNumbers) {
        sigset_t set;
        sigemptyset(&set);
        for (const int s : signalNumbers) sigaddset(&set, s);
        sigprocmask(SIG_BLOCK, &set, &previous_);
    }
    ~SignalsBlocked() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }
    SignalsBlocked(const SignalsBlocked&) = delete;
    SignalsBlocked& operator=(const SignalsBlocked&) = delete;

private:
    sigset_t previous_;
};

// Terminal control from a background job: with SIGTTOU blocked the call is
// done instead of stopping the process.
void SetModes(const termios& modes) {
    SignalsBlocked ttou{SIGTTOU};
    ::tcsetattr(STDOUT_FILENO, TCSANOW, &modes);
}

void FlushInput() {
    SignalsBlocked ttou{SIGTTOU};
    ::tcflush(STDOUT_FILENO, TCIFLUSH);
}

// Bytes from a signal handler; given up on any failure.
void WriteFromHandler(const char* bytes, std::size_t length) {
    while (length > 0) {
        const ssize_t n = ::write(STDOUT_FILENO, bytes, length);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        bytes += n;
        length -= static_cast<std::size_t>(n);
    }
}

// The cursor to (row, column), formatted without the library.
void MoveCursorFromHandler(int row, int column) {
    char text[32];
    std::size_t at = 0;
    text[at++] = '\x1b';
    text[at++] = '[';
    const int values[2] = {row, column};
    for (int i = 0; i < 2; ++i) {
        char digits[12];
        int count = 0;
        for (int v = values[i]; count == 0 || v > 0; v /= 10) digits[count++] = static_cast<char>('0' + v % 10);
        while (count > 0) text[at++] = digits[--count];
        text[at++] = i == 0 ? ';' : 'H';
    }
    WriteFromHandler(text, at);
}

// Takes the terminal's modes as they are now and sets the quiet ones: typed
// keys are not echoed, and Ctrl+C still raises SIGINT but does not make the
// driver throw away output written and not yet shown (NOFLSH), so the screen
// keeps every line the console placed. Not as a background job of the
// terminal: that leaves the shell's terminal alone until `fg`. (A terminal
// that is not the process's controlling one has no foreground job.)
void TakeModes() {
    if (quietHeld != 0) return;
    const pid_t foreground = ::tcgetpgrp(STDOUT_FILENO);
    if (foreground >= 0 && foreground != ::getpgrp()) return;
    termios found;
    if (::tcgetattr(STDOUT_FILENO, &found) != 0) return;
    savedModes = found;
    termios quiet = found;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHOCTL);
    quiet.c_lflag |= NOFLSH;
    SetModes(quiet);
    quietHeld = 1;
}

void GiveModesBack() {
    if (quietHeld == 0) return;
    SetModes(savedModes);
    quietHeld = 0;
}

// After a stop: the quiet modes again, and the terminal's cursor back at the
// console's own (unless a write was cut by the stop and goes on by itself).
void ContinueDrawing() {
    if (wantQuiet == 0 || quietHeld != 0) return;
    TakeModes();
    if (quietHeld != 0 && sending == 0 && cursorRow > 0) MoveCursorFromHandler(cursorRow, cursorColumn);
}

// What the process had for each of EndSignals before the terminal console
// took them: a handler of the run's own (a request to end) is called
// instead of ending at once, and the run's end gives the terminal back.
void (*handlerBefore[std::size(EndSignals)])(int) = {};

// Puts the terminal back and ends the process by the signal's own default
// action, unless the run ends by itself on it.
void RestoreModesAndEnd(int signalNumber) {
    for (std::size_t i = 0; i < std::size(EndSignals); ++i) {
        if (EndSignals[i] == signalNumber && handlerBefore[i] != nullptr) return handlerBefore[i](signalNumber);
    }
    GiveModesBack();
    ::signal(signalNumber, SIG_DFL);
    ::raise(signalNumber);
}

// Ctrl+Z: the terminal as at every end (its own modes, default colours,
// cursor visible), then the stop by the default action; once continued, or
// at once for a job the system does not stop, drawing goes on.
void StopWithTheTerminalGivenBack(int) {
    const int savedErrno = errno;
    if (quietHeld != 0) {
        GiveModesBack();
        // Not inside a write the stop has cut: that would split its sequence.
        if (sending == 0) WriteFromHandler("\x1b[0m\x1b[?25h", 10);
    }
    struct sigaction ours {};
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    ::sigaction(SIGTSTP, &byDefault, &ours);
    sigset_t tstp;
    sigset_t previous;
    sigemptyset(&tstp);
    sigaddset(&tstp, SIGTSTP);
    ::sigprocmask(SIG_UNBLOCK, &tstp, &previous);
    ::raise(SIGTSTP);
    ::sigprocmask(SIG_SETMASK, &previous, nullptr);
    ::sigaction(SIGTSTP, &ours, nullptr);
    ContinueDrawing();
    errno = savedErrno;
}

// SIGCONT also comes for a job continued in the foreground that had not
// held the terminal (started or left in the background).
void OnContinue(int) {
    const int savedErrno = errno;
    ContinueDrawing();
    errno = savedErrno;
}

// A write to the terminal, marked for the stop handler.
void SendToTerminal(std::string& out) {
    sending = 1;
    SendAll(out);
    out.clear();
    sending = 0;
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

    void EraseRow(int row) override {
        MoveTo(row, 1);
        out_ += "\x1b[0m\x1b[2K";
        row_ = row;
        column_ = 1;
    }

    void Put(int row, int column, std::string_view bytes) override {
        MoveTo(row, column);
        // Printable ASCII is its own glyph: a run of it goes in at once.
        std::string_view rest = bytes;
        while (!rest.empty()) {
            const auto plain = std::find_if_not(rest.begin(), rest.end(), [](char b) { return b >= ' ' && b <= '~'; });
            const std::size_t count = static_cast<std::size_t>(plain - rest.begin());
            out_.append(rest.substr(0, count));
            rest.remove_prefix(count);
            if (rest.empty()) break;
            out_ += Cp437Glyph(static_cast<unsigned char>(rest.front()));
            rest.remove_prefix(1);
        }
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
        const bool onACell = column_ <= width_;
        if (onACell) MoveTo(row_, column_);
        SendToTerminal(out_);
        cursorRow = onACell ? row_ : 0;
        cursorColumn = column_;
    }

    void DiscardPendingInput() override { FlushInput(); }

    // The prompt that follows starts at column 1 on a row of its own: the
    // cursor's row when it stands at column 1, the row below otherwise.
    void Finish(int row, int column) override {
        out_ += "\x1b[0m\x1b[?25h";
        MoveTo(row, 1);
        if (column != 1) out_ += '\n';
        SendToTerminal(out_);
        RestoreModes();
    }

private:
    // ESC [ row ; column H, formatted in place: every cell placed asks for one.
    void MoveTo(int row, int column) {
        constexpr int IntDigits = 11;   // sign and ten digits
        char text[2 + IntDigits + 1 + IntDigits + 1] = "\x1b[";
        char* at = std::to_chars(text + 2, text + 2 + IntDigits, row).ptr;
        *at++ = ';';
        at = std::to_chars(at, at + IntDigits, column).ptr;
        *at++ = 'H';
        out_.append(text, at);
    }

    // The quiet modes for the run, and the handlers that give the terminal
    // back when a signal ends or stops the process. A job-control signal
    // the process was started to ignore stays ignored.
    void TurnEchoOff() {
        SignalsBlocked handled{SIGTSTP, SIGCONT, SIGTERM, SIGHUP, SIGQUIT};
        wantQuiet = 1;
        for (std::size_t i = 0; i < std::size(EndSignals); ++i) {
            Install(EndSignals[i], RestoreModesAndEnd, endActions_[i]);
            const auto before = endActions_[i].sa_handler;
            const bool own = (endActions_[i].sa_flags & SA_SIGINFO) == 0 && before != SIG_DFL && before != SIG_IGN;
            handlerBefore[i] = own ? before : nullptr;
            if (own) {
                // As the run's own: a write that waits is cut short.
                struct sigaction ours {};
                ::sigaction(EndSignals[i], nullptr, &ours);
                ours.sa_flags &= ~SA_RESTART;
                ::sigaction(EndSignals[i], &ours, nullptr);
            }
        }
        Install(SIGTSTP, StopWithTheTerminalGivenBack, stopAction_, true);
        Install(SIGCONT, OnContinue, continueAction_);
        TakeModes();
        ownsModes_ = true;
    }

    void RestoreModes() {
        if (!ownsModes_) return;
        ownsModes_ = false;
        SignalsBlocked handled{SIGTSTP, SIGCONT, SIGTERM, SIGHUP, SIGQUIT};
        GiveModesBack();
        wantQuiet = 0;
        for (std::size_t i = 0; i < std::size(EndSignals); ++i) {
            ::sigaction(EndSignals[i], &endActions_[i], nullptr);
            handlerBefore[i] = nullptr;
        }
        ::sigaction(SIGTSTP, &stopAction_, nullptr);
        ::sigaction(SIGCONT, &continueAction_, nullptr);
    }

    // The handler runs with every signal of the terminal's modes blocked.
    static void Install(int signalNumber, void (*handler)(int), struct sigaction& previous,
                        bool unlessIgnored = false) {
        ::sigaction(signalNumber, nullptr, &previous);
        if (unlessIgnored && previous.sa_handler == SIG_IGN) return;
        struct sigaction action {};
        action.sa_handler = handler;
        sigemptyset(&action.sa_mask);
        for (const int s : {SIGTSTP, SIGCONT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&action.sa_mask, s);
        action.sa_flags = SA_RESTART;
        ::sigaction(signalNumber, &action, nullptr);
    }

    int width_ = 80;
    int height_ = 25;
    int row_ = 1;
    int column_ = 1;
    std::string out_;
    bool ownsModes_ = false;
    struct sigaction endActions_[std::size(EndSignals)] {};
    struct sigaction stopAction_ {};
    struct sigaction continueAction_ {};
};

}  // namespace

std::unique_ptr<ConsoleBackEnd> MakeHostConsole() {
    if (::isatty(STDOUT_FILENO)) return std::make_unique<TerminalConsole>();
    return std::make_unique<LineModeConsole>(SendAll, "\n");
}
