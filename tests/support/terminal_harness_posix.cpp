// Driving tmux and pseudo-terminals for the terminal tests.
#include "support/terminal_harness.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <regex>
#include <sstream>
#include <thread>

#include "support/run_program.h"
#include "support/scratch_dir.h"

namespace {

using Clock = std::chrono::steady_clock;

// Runs programs on real terminals in two ways and hands back what the terminal held. RunInPane
// starts a private tmux server whose pane runs one shell line, polls the pane until the status
// marker shows, then reads rows, attributes and modes from it. RunOnPseudoTerminal forks a child
// onto a new pseudo-terminal, lets the caller's hook act while nothing is read, then drains the
// master side and compares the modes. WaitUntilOutputHeld can be called inside that hook, because
// it leaves an ended child unreaped for the drain loop.
constexpr auto PaneDeadline = std::chrono::seconds(30);
constexpr auto DrainDeadline = std::chrono::seconds(60);

// The shell's own form of a word: single quotes, a quote inside as '\''.
std::string ShellQuoted(const std::string& word) {
    // An empty word still gives '', so it stays an argument of its own instead of vanishing from
    // the shell line.
    std::string quoted = "'";
    for (const char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::string FindInPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        // An empty PATH entry means the current directory: ":/usr/bin" tries "./tmux" before
        // "/usr/bin/tmux".
        const std::string candidate = (dir.empty() ? "." : dir) + "/" + program;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return {};
}

std::vector<std::string> SplitRows(const std::string& text) {
    std::vector<std::string> rows;
    std::size_t start = 0;
    // A final newline ends the last row and does not begin another: "a\n\nb\n" gives "a", "" and
    // "b". RunInPane counts on this when it takes the last rows as the visible ones.
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            rows.push_back(text.substr(start));
            break;
        }
        rows.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return rows;
}

// One tmux server of its own, with its socket in a scratch directory, killed
// with everything in it at the end of the scope.
class TmuxServer {
public:
    TmuxServer() : tmux_(FindInPath("tmux")) {}
    ~TmuxServer() {
        // The socket directory is a member, so it still exists while this body runs and the client
        // can reach its server.
        if (started_) Run({"kill-server"});
    }
    TmuxServer(const TmuxServer&) = delete;
    TmuxServer& operator=(const TmuxServer&) = delete;

    bool Found() const { return !tmux_.empty(); }

    // Runs one tmux client command on this server.
    ProgramResult Run(const std::vector<std::string>& arguments) {
        ProgramRun run;
        // The socket name and the empty configuration keep a user's own server and settings out of
        // the test. These options must stand before the tmux command.
        run.arguments = {"-u", "-L", "pane", "-f", "/dev/null"};
        run.arguments.insert(run.arguments.end(), arguments.begin(), arguments.end());
        run.environment = {{"TMUX_TMPDIR", sockets_.path()}, {"LC_ALL", "C.UTF-8"}};
        // TMUX is set when the tests themselves run inside a tmux pane and would point the client
        // at that session.
        run.inChild = [] { ::unsetenv("TMUX"); };
        return RunProgram(tmux_, run);
    }

    // Starts the server with a plain pane (no status line, fixed TERM and
    // shell) running `shellCommand`.
    bool Start(int width, int height, const std::string& shellCommand) {
        // One client call carries all the commands, parted by ";" arguments. The options come
        // before new-session because the pane takes its terminal type, shell and usable height
        // when it is created.
        const ProgramResult r =
            Run({"start-server", ";", "set", "-g", "status", "off", ";", "set", "-g", "default-terminal",
                 "xterm", ";", "set", "-g", "default-shell", "/bin/sh", ";", "new-session", "-d", "-s", "run",
                 "-x", std::to_string(width), "-y", std::to_string(height), shellCommand});
        // Set even when the call failed, since the server may be up although a later command in
        // the list was refused; the destructor then still ends it.
        started_ = true;
        if (r.exitStatus != 0) ADD_FAILURE() << "tmux did not start: " << r.err;
        return r.exitStatus == 0;
    }

private:
    std::string tmux_;
    ScratchDir sockets_;
    bool started_ = false;
};

bool SameModes(const termios& a, const termios& b) {
    // The fields are compared one by one because the struct may hold padding, which a memcmp of
    // the whole would include.
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 &&
           ::cfgetispeed(&a) == ::cfgetispeed(&b) && ::cfgetospeed(&a) == ::cfgetospeed(&b);
}

// The two sides of a pseudo-terminal, closed at the end of the scope.
struct PseudoTerminal {
    int master = -1;
    int slave = -1;
    PseudoTerminal() {
        // O_NOCTTY keeps the test process from gaining this as its controlling terminal, and
        // O_CLOEXEC keeps both descriptors out of the program that is run.
        master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        // On failure slave stays -1, which is what callers test; the destructor still closes a
        // master that was opened.
        if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return;
        slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
    }
    ~PseudoTerminal() {
        if (slave >= 0) ::close(slave);
        if (master >= 0) ::close(master);
    }
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;
};

}  // namespace

// Must match the text that the printf in RunInPane writes.
std::string StatusMarker(int status) { return "[status " + std::to_string(status) + "]"; }

PaneScreen RunInPane(int width, int height, const std::string& directory,
                     const std::vector<std::string>& command) {
    PaneScreen screen;
    TmuxServer server;
    if (!server.Found()) {
        ADD_FAILURE() << "tmux is not installed (Debian package tmux); the terminal tests need it";
        return screen;
    }
    std::string program;
    for (const std::string& word : command) program += ShellQuoted(word) + " ";
    // The status is saved directly after the program because the next test command would overwrite
    // $?. The closing sleep replaces the shell and keeps the pane alive: once its process ends,
    // the pane closes and nothing is left to capture. Its 120 s outlast the 30 s of PaneDeadline.
    const std::string shellCommand =
        "cd " + ShellQuoted(directory) + " || exit; modes=$(stty -g); " + program +
        "; status=$?; changed=; [ \"$(stty -g)\" = \"$modes\" ] || changed=' modes changed'; "
        "printf '[status %d]%s' $status \"$changed\"; exec sleep 120";
    if (!server.Start(width, height, shellCommand)) return screen;

    // The marker comes once the program has ended, in one write.
    const std::regex marker(R"(\[status -?[0-9]+\])");
    std::string captured;
    const auto deadline = Clock::now() + PaneDeadline;
    for (;;) {
        // -N keeps the blanks written at a row's end; -S - adds the rows
        // that scrolled off the top.
        const ProgramResult r = server.Run({"capture-pane", "-t", "run", "-p", "-N", "-S", "-"});
        // A failed capture is simply tried again until the deadline. The marker has to fit on one
        // row to be found, as a wrapped row is captured as two: "[status 0]" needs 10 free
        // columns.
        if (r.exitStatus == 0 && std::regex_search(r.out, marker)) {
            captured = r.out;
            break;
        }
        if (Clock::now() > deadline) {
            ADD_FAILURE() << "no status marker in the pane after " << PaneDeadline.count() << " s:\n"
                          << r.out;
            return screen;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }

    std::vector<std::string> all = SplitRows(captured);
    // Checked before the subtraction below, which would otherwise step in front of the first row.
    // With 27 captured rows and a height of 25, the first 2 have scrolled off and the other 25 are
    // visible.
    if (static_cast<int>(all.size()) < height) {
        ADD_FAILURE() << "the pane gave " << all.size() << " rows, not " << height;
        return screen;
    }
    screen.scrolledOff.assign(all.begin(), all.end() - height);
    screen.rows.assign(all.end() - height, all.end());

    // With -e tmux writes colours and attributes as escape sequences, so a capture without an ESC
    // byte is plain. There is no -S here, so only the visible rows are judged.
    const ProgramResult styled = server.Run({"capture-pane", "-t", "run", "-p", "-e"});
    screen.plainAttributes = styled.exitStatus == 0 && styled.out.find('\x1b') == std::string::npos;
    // Kept exactly as tmux prints it, newline included; FreshPaneModeFlags takes the same path, so
    // the two strings can be compared directly.
    screen.modeFlags = server
                           .Run({"display-message", "-p", "-t", "run",
                                 "cursor #{cursor_flag} wrap #{wrap_flag} insert #{insert_flag} "
                                 "origin #{origin_flag} keypad #{keypad_flag} #{keypad_cursor_flag} "
                                 "alternate #{alternate_on} mouse #{mouse_any_flag}"})
                           .out;
    screen.ok = true;
    return screen;
}

const std::string& FreshPaneModeFlags() {
    // The pane is started on the first call only, and later calls return the stored string.
    static const std::string flags = [] {
        ScratchDir dir;
        return RunInPane(20, 3, dir.path(), {"true"}).modeFlags;
    }();
    return flags;
}

TerminalRun RunOnPseudoTerminal(const std::vector<std::string>& command, const std::string& directory,
                                int width, int height,
                                const std::function<void(int pid, int master)>& whileRunning) {
    TerminalRun result;
    PseudoTerminal terminal;
    if (terminal.slave < 0) {
        ADD_FAILURE() << "no pseudo-terminal: " << std::strerror(errno);
        return result;
    }
    // The size is set before the fork, so the program finds it from its first query on.
    winsize size{};
    size.ws_col = static_cast<unsigned short>(width);
    size.ws_row = static_cast<unsigned short>(height);
    termios before{};
    if (::ioctl(terminal.slave, TIOCSWINSZ, &size) != 0 || ::tcgetattr(terminal.slave, &before) != 0) {
        ADD_FAILURE() << "cannot set up the pseudo-terminal";
        return result;
    }
    // Only these bits are forced on and the rest stays as the system made it. The modes are then
    // read back, because tcsetattr reports success even if it applied just part of them, and the
    // comparison at the end needs what the terminal really holds.
    before.c_lflag |= ICANON | ECHO | ECHOE | ECHOK | ECHOCTL | ISIG | IEXTEN;
    before.c_iflag |= ICRNL;
    before.c_oflag |= OPOST | ONLCR;
    ::tcsetattr(terminal.slave, TCSANOW, &before);
    ::tcgetattr(terminal.slave, &before);

    const pid_t child = ::fork();
    if (child < 0) {
        ADD_FAILURE() << "cannot fork";
        return result;
    }
    if (child == 0) {
        // A session of its own with the terminal as its controlling terminal:
        // the interrupt key then signals this process.
        ::setsid();
        // This works only for a session leader without a controlling terminal, hence after setsid.
        // The codes 203, 200 and 202 tell a failed terminal, directory and exec apart.
        if (::ioctl(terminal.slave, TIOCSCTTY, 0) != 0) ::_exit(203);
        // The copies made by dup2 do not carry the close-on-exec flag, so they survive the exec
        // while the original descriptors close.
        for (int fd = 0; fd <= 2; ++fd) ::dup2(terminal.slave, fd);
        if (::chdir(directory.c_str()) != 0) ::_exit(200);
        // A blocked signal mask and ignored signals both pass through exec. Without this reset the
        // program could miss an interrupt key because of how the tests were started.
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        for (const int s : {SIGINT, SIGQUIT, SIGPIPE, SIGTTOU, SIGTTIN, SIGHUP}) ::signal(s, SIG_DFL);
        std::vector<char*> argv;
        // execv does not change the strings, so the cast is only for its signature. It also does
        // not search PATH: the first word must be a path, and the list must end with a null
        // pointer.
        for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(202);
    }

    // Nothing has been read yet, so a program that writes enough blocks inside its write while the
    // hook runs.
    if (whileRunning) whileRunning(child, terminal.master);

    // Drain until the child has ended and nothing more comes.
    int status = 0;
    bool ended = false;
    char buffer[65536];
    const auto deadline = Clock::now() + DrainDeadline;
    for (;;) {
        // This process keeps the slave side open, so the master reports no hang-up when the child
        // exits. The end is therefore recognised by a poll of 50 ms that stays silent together
        // with a reaped child.
        pollfd ready{terminal.master, POLLIN, 0};
        const int n = ::poll(&ready, 1, 50);
        if (n > 0 && (ready.revents & POLLIN) != 0) {
            const ssize_t got = ::read(terminal.master, buffer, sizeof buffer);
            if (got > 0) {
                result.out.append(buffer, static_cast<std::size_t>(got));
                continue;
            }
        }
        // Not asked again once it succeeded: the child is reaped then, and a further waitpid would
        // fail.
        if (!ended) ended = ::waitpid(child, &status, WNOHANG) == child;
        if (ended && n == 0) break;
        // The child is killed and reaped here so that it does not outlive the test. The output so
        // far is returned, with exitStatus still -1.
        if (Clock::now() > deadline) {
            ADD_FAILURE() << "the program on the pseudo-terminal did not end";
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            return result;
        }
    }
    if (WIFEXITED(status)) result.exitStatus = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    termios after{};
    // The slave side is still open here, so its modes can be read although the program has gone.
    result.modesKept = ::tcgetattr(terminal.slave, &after) == 0 && SameModes(before, after);
    int pending = -1;
    // On the slave side this counts typed input that was not read; on the master side, as in
    // WaitUntilOutputHeld, it counts output.
    if (::ioctl(terminal.slave, FIONREAD, &pending) == 0) result.pendingInput = pending;
    return result;
}

bool WaitUntilOutputHeld(int master, int pid) {
    int last = -1;
    int steady = 0;
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    while (Clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        siginfo_t ended{};
        // WNOWAIT leaves the ended child to be reaped by the drain loop, which needs its status.
        // While the child runs, the call succeeds and si_pid keeps its zero.
        if (::waitid(P_PID, static_cast<id_t>(pid), &ended, WEXITED | WNOHANG | WNOWAIT) != 0 ||
            ended.si_pid != 0)
            return false;   // it ended (and stays to be reaped)
        int queued = 0;
        if (::ioctl(master, FIONREAD, &queued) != 0) return false;
        // Output counts as held when the amount queued is above zero and stops growing. With 4095
        // bytes at every look, the first look gives 0 and the next four give 1 to 4, so the answer
        // comes after about 250 ms. Any change, or an empty queue, starts the count again.
        steady = queued > 0 && queued == last ? steady + 1 : 0;
        if (steady >= 4) return true;
        last = queued;
    }
    return false;
}
