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

constexpr auto PaneDeadline = std::chrono::seconds(30);
constexpr auto DrainDeadline = std::chrono::seconds(60);

// The shell's own form of a word: single quotes, a quote inside as '\''.
std::string ShellQuoted(const std::string& word) {
    std::string quoted = "'";
    for (const char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::string FindInPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        const std::string candidate = (dir.empty() ? "." : dir) + "/" + program;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return {};
}

std::vector<std::string> SplitRows(const std::string& text) {
    std::vector<std::string> rows;
    std::size_t start = 0;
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
        if (started_) Run({"kill-server"});
    }
    TmuxServer(const TmuxServer&) = delete;
    TmuxServer& operator=(const TmuxServer&) = delete;

    bool Found() const { return !tmux_.empty(); }

    // Runs one tmux client command on this server.
    ProgramResult Run(const std::vector<std::string>& arguments) {
        ProgramRun run;
        run.arguments = {"-u", "-L", "pane", "-f", "/dev/null"};
        run.arguments.insert(run.arguments.end(), arguments.begin(), arguments.end());
        run.environment = {{"TMUX_TMPDIR", sockets_.path()}, {"LC_ALL", "C.UTF-8"}};
        run.inChild = [] { ::unsetenv("TMUX"); };
        return RunProgram(tmux_, run);
    }

    // Starts the server with a plain pane (no status line, fixed TERM and
    // shell) running `shellCommand`.
    bool Start(int width, int height, const std::string& shellCommand) {
        const ProgramResult r =
            Run({"start-server", ";", "set", "-g", "status", "off", ";", "set", "-g", "default-terminal",
                 "xterm", ";", "set", "-g", "default-shell", "/bin/sh", ";", "new-session", "-d", "-s", "run",
                 "-x", std::to_string(width), "-y", std::to_string(height), shellCommand});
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
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 &&
           ::cfgetispeed(&a) == ::cfgetispeed(&b) && ::cfgetospeed(&a) == ::cfgetospeed(&b);
}

// The two sides of a pseudo-terminal, closed at the end of the scope.
struct PseudoTerminal {
    int master = -1;
    int slave = -1;
    PseudoTerminal() {
        master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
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

std::string StatusMarker(int status) { return "[status " + std::to_string(status) + "]"; }

PaneScreen RunInPane(int width, int height, const std::string& directory,
                     const std::vector<std::string>& command,
                     const std::function<void(const std::function<std::vector<std::string>()>& visibleRows)>&
                         whileRunning) {
    PaneScreen screen;
    TmuxServer server;
    if (!server.Found()) {
        ADD_FAILURE() << "tmux is not installed (Debian package tmux); the terminal tests need it";
        return screen;
    }
    std::string program;
    for (const std::string& word : command) program += ShellQuoted(word) + " ";
    const std::string shellCommand =
        "cd " + ShellQuoted(directory) + " || exit; modes=$(stty -g); " + program +
        "; status=$?; changed=; [ \"$(stty -g)\" = \"$modes\" ] || changed=' modes changed'; "
        "printf '[status %d]%s' $status \"$changed\"; exec sleep 120";
    if (!server.Start(width, height, shellCommand)) return screen;
    if (whileRunning) {
        whileRunning([&server] { return SplitRows(server.Run({"capture-pane", "-t", "run", "-p", "-N"}).out); });
    }

    // The marker comes once the program has ended, in one write.
    const std::regex marker(R"(\[status -?[0-9]+\])");
    std::string captured;
    const auto deadline = Clock::now() + PaneDeadline;
    for (;;) {
        // -N keeps the blanks written at a row's end; -S - adds the rows
        // that scrolled off the top.
        const ProgramResult r = server.Run({"capture-pane", "-t", "run", "-p", "-N", "-S", "-"});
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
    if (static_cast<int>(all.size()) < height) {
        ADD_FAILURE() << "the pane gave " << all.size() << " rows, not " << height;
        return screen;
    }
    screen.scrolledOff.assign(all.begin(), all.end() - height);
    screen.rows.assign(all.end() - height, all.end());

    const ProgramResult styled = server.Run({"capture-pane", "-t", "run", "-p", "-e"});
    screen.plainAttributes = styled.exitStatus == 0 && styled.out.find('\x1b') == std::string::npos;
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
    static const std::string flags = [] {
        ScratchDir dir;
        return RunInPane(20, 3, dir.path(), {"true"}).modeFlags;
    }();
    return flags;
}

namespace {

// A pseudo-terminal of width x height in the modes a shell leaves
// (canonical, echo, signals), and those modes.
bool SetUpTerminal(const PseudoTerminal& terminal, int width, int height, termios& modes) {
    if (terminal.slave < 0) {
        ADD_FAILURE() << "no pseudo-terminal: " << std::strerror(errno);
        return false;
    }
    winsize size{};
    size.ws_col = static_cast<unsigned short>(width);
    size.ws_row = static_cast<unsigned short>(height);
    if (::ioctl(terminal.slave, TIOCSWINSZ, &size) != 0 || ::tcgetattr(terminal.slave, &modes) != 0) {
        ADD_FAILURE() << "cannot set up the pseudo-terminal";
        return false;
    }
    modes.c_lflag |= ICANON | ECHO | ECHOE | ECHOK | ECHOCTL | ISIG | IEXTEN;
    modes.c_iflag |= ICRNL;
    modes.c_oflag |= OPOST | ONLCR;
    ::tcsetattr(terminal.slave, TCSANOW, &modes);
    ::tcgetattr(terminal.slave, &modes);
    return true;
}

// In a forked child: a session of its own with the terminal as its
// controlling terminal and standard streams, in `directory`.
void BecomeSessionOn(const PseudoTerminal& terminal, const std::string& directory) {
    ::setsid();
    if (::ioctl(terminal.slave, TIOCSCTTY, 0) != 0) ::_exit(203);
    for (int fd = 0; fd <= 2; ++fd) ::dup2(terminal.slave, fd);
    if (::chdir(directory.c_str()) != 0) ::_exit(200);
}

// In a forked child: default signal actions and mask (SIGTSTP ignored when
// asked, as after the shell's trap '' TSTP), then the program.
[[noreturn]] void ExecCommand(const std::vector<std::string>& command, bool stopKeyIgnored = false) {
    for (const int s : {SIGINT, SIGQUIT, SIGPIPE, SIGTTOU, SIGTTIN, SIGHUP, SIGTSTP, SIGCONT}) ::signal(s, SIG_DFL);
    if (stopKeyIgnored) ::signal(SIGTSTP, SIG_IGN);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    std::vector<char*> argv;
    for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(202);
}

// Reads the terminal until the child has ended and nothing more comes, then
// fills in how it ended and the terminal's state.
void DrainUntilEnded(const PseudoTerminal& terminal, pid_t child, const termios& before, TerminalRun& result) {
    int status = 0;
    bool ended = false;
    char buffer[65536];
    const auto deadline = Clock::now() + DrainDeadline;
    for (;;) {
        pollfd ready{terminal.master, POLLIN, 0};
        const int n = ::poll(&ready, 1, 50);
        if (n > 0 && (ready.revents & POLLIN) != 0) {
            const ssize_t got = ::read(terminal.master, buffer, sizeof buffer);
            if (got > 0) {
                result.out.append(buffer, static_cast<std::size_t>(got));
                continue;
            }
        }
        if (!ended) ended = ::waitpid(child, &status, WNOHANG) == child;
        if (ended && n == 0) break;
        if (Clock::now() > deadline) {
            ADD_FAILURE() << "the program on the pseudo-terminal did not end";
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            return;
        }
    }
    if (WIFEXITED(status)) result.exitStatus = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    termios after{};
    result.modesKept = ::tcgetattr(terminal.slave, &after) == 0 && SameModes(before, after);
    int pending = -1;
    if (::ioctl(terminal.slave, FIONREAD, &pending) == 0) result.pendingInput = pending;
}

// Waits up to `seconds` for a byte on `fd`; -1 when none comes.
int ReadByte(int fd, int seconds) {
    pollfd ready{fd, POLLIN, 0};
    if (::poll(&ready, 1, seconds * 1000) <= 0) return -1;
    unsigned char byte = 0;
    return ::read(fd, &byte, 1) == 1 ? byte : -1;
}

// What the job-control shell reports on its pipe.
constexpr char JobStopped = 's', JobStoppedWithTheModes = 'S', QuietAgain = 'q', NotQuietAgain = 'n',
               ModesAlone = 'M', ModesTaken = 'm';

// Continues the job in the foreground, as `fg` does, and reports whether
// key echo goes off within ten seconds.
void ContinueInForeground(pid_t job, const std::function<void(char)>& send) {
    ::tcsetpgrp(STDIN_FILENO, job);
    ::kill(-job, SIGCONT);
    bool quiet = false;
    for (int waited = 0; waited < 10000 && !quiet; waited += 10) {
        termios now{};
        quiet = ::tcgetattr(STDIN_FILENO, &now) == 0 && (now.c_lflag & ECHO) == 0;
        if (!quiet) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    send(quiet ? QuietAgain : NotQuietAgain);
}

// The shell side of RunStoppedAndContinued, in the session leader: starts the
// job in a process group of its own as the terminal's foreground job, and,
// when it stops, takes the terminal back, reports, waits for `go`, gives the
// terminal to the job again and continues it, as `fg` does. A job started
// in the background is left there until `go`; then the shell reports
// whether the terminal still has its modes and does what `fg` does. Exits
// with the job's exit status (128 + the signal that ended it).
[[noreturn]] void RunJobShell(const std::vector<std::string>& command, const termios& before, int report,
                              int go, JobStart start) {
    const bool background = start == JobStart::Background;
    for (const int s : {SIGTTOU, SIGTTIN, SIGTSTP}) ::signal(s, SIG_IGN);
    const pid_t job = ::fork();
    if (job < 0) ::_exit(204);
    if (job == 0) {
        ::setpgid(0, 0);
        if (!background) ::tcsetpgrp(STDIN_FILENO, ::getpid());
        ::close(report);
        ::close(go);
        ExecCommand(command, start == JobStart::StopKeyIgnored);
    }
    ::setpgid(job, job);
    const std::function<void(char)> send = [report](char byte) { (void)!::write(report, &byte, 1); };
    if (background) {
        if (ReadByte(go, 60) < 0) ::_exit(205);
        termios waiting{};
        ::tcgetattr(STDIN_FILENO, &waiting);
        send(SameModes(waiting, before) ? ModesAlone : ModesTaken);
        ContinueInForeground(job, send);
    } else {
        ::tcsetpgrp(STDIN_FILENO, job);
    }
    int status = 0;
    bool stoppedOnce = false;
    for (;;) {
        if (::waitpid(job, &status, WUNTRACED) != job) ::_exit(207);
        if (!WIFSTOPPED(status)) break;
        if (stoppedOnce) {   // only the first stop is looked at
            ::kill(-job, SIGCONT);
            continue;
        }
        stoppedOnce = true;
        ::tcsetpgrp(STDIN_FILENO, ::getpgrp());
        termios stopped{};
        ::tcgetattr(STDIN_FILENO, &stopped);
        send(SameModes(stopped, before) ? JobStoppedWithTheModes : JobStopped);
        if (ReadByte(go, 60) < 0) ::_exit(205);
        ContinueInForeground(job, send);
    }
    ::tcsetpgrp(STDIN_FILENO, ::getpgrp());
    if (WIFEXITED(status)) ::_exit(WEXITSTATUS(status));
    ::_exit(WIFSIGNALED(status) ? 128 + WTERMSIG(status) : 206);
}

}  // namespace

TerminalRun RunOnPseudoTerminal(const std::vector<std::string>& command, const std::string& directory,
                                int width, int height,
                                const std::function<void(int pid, int master)>& whileRunning) {
    TerminalRun result;
    PseudoTerminal terminal;
    termios before{};
    if (!SetUpTerminal(terminal, width, height, before)) return result;
    const pid_t child = ::fork();
    if (child < 0) {
        ADD_FAILURE() << "cannot fork";
        return result;
    }
    if (child == 0) {
        // The interrupt key then signals this process.
        BecomeSessionOn(terminal, directory);
        ExecCommand(command);
    }
    if (whileRunning) whileRunning(child, terminal.master);
    DrainUntilEnded(terminal, child, before, result);
    return result;
}

StoppedJobRun RunStoppedAndContinued(const std::vector<std::string>& command, const std::string& directory,
                                     int width, int height, JobStart start) {
    StoppedJobRun job;
    PseudoTerminal terminal;
    termios before{};
    if (!SetUpTerminal(terminal, width, height, before)) return job;
    int report[2], go[2];
    if (::pipe2(report, O_CLOEXEC) != 0 || ::pipe2(go, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "no pipes";
        return job;
    }
    const pid_t shell = ::fork();
    if (shell < 0) {
        ADD_FAILURE() << "cannot fork";
        return job;
    }
    if (shell == 0) {
        ::close(report[0]);
        ::close(go[1]);
        BecomeSessionOn(terminal, directory);
        RunJobShell(command, before, report[1], go[0], start);
    }
    ::close(report[1]);
    ::close(go[0]);
    job.held = WaitUntilOutputHeld(terminal.master, shell);
    if (job.held && start == JobStart::Background) {
        const char byte = 1;
        EXPECT_EQ(::write(go[1], &byte, 1), 1);
        job.modesLeftAlone = ReadByte(report[0], 20) == ModesAlone;
        job.quietAgain = ReadByte(report[0], 20) == QuietAgain;
    } else if (job.held) {
        const char ctrlZ = 0x1A;
        EXPECT_EQ(::write(terminal.master, &ctrlZ, 1), 1);
        // A stop comes at once; a job that ignores the key is given two seconds.
        const int stopped = ReadByte(report[0], start == JobStart::StopKeyIgnored ? 2 : 20);
        job.stopped = stopped == JobStopped || stopped == JobStoppedWithTheModes;
        job.modesGivenBack = stopped == JobStoppedWithTheModes;
        if (job.stopped) {
            const char byte = 1;
            EXPECT_EQ(::write(go[1], &byte, 1), 1);
            job.quietAgain = ReadByte(report[0], 20) == QuietAgain;
        }
    }
    ::close(go[1]);   // a shell still waiting gives up
    DrainUntilEnded(terminal, shell, before, job.run);
    ::close(report[0]);
    return job;
}

bool WaitUntilOutputHeld(int master, int pid) {
    int last = -1;
    int steady = 0;
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    while (Clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        siginfo_t ended{};
        if (::waitid(P_PID, static_cast<id_t>(pid), &ended, WEXITED | WNOHANG | WNOWAIT) != 0 ||
            ended.si_pid != 0)
            return false;   // it ended (and stays to be reaped)
        int queued = 0;
        if (::ioctl(master, FIONREAD, &queued) != 0) return false;
        steady = queued > 0 && queued == last ? steady + 1 : 0;
        if (steady >= 4) return true;
        last = queued;
    }
    return false;
}
