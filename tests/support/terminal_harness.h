// Real terminals for end-to-end tests: a program run in a tmux pane of a
// given size whose screen is read back as a person would see it, and a
// program run on a pseudo-terminal that the test holds, types into and
// reads (or leaves unread, so that the program waits mid-way).
#pragma once

#include <functional>
#include <string>
#include <vector>

// What the shell prints where its prompt would start once the program has
// ended: "[status N]", followed by " modes changed" when the terminal's
// modes (stty -g) differ from those before the program.
std::string StatusMarker(int status);

struct PaneScreen {
    bool ok = false;                     // false: a failure has been reported
    std::vector<std::string> rows;       // the visible rows, UTF-8
    std::vector<std::string> scrolledOff;   // rows that scrolled off the top, oldest first
    bool plainAttributes = false;        // no cell shown in a colour or attribute
    std::string modeFlags;               // cursor, wrap, insert, origin and keypad modes
};

// Runs `command` (a program and its arguments, no shell) in `directory` in a
// fresh tmux server on a pane of width x height, TERM=xterm, then the shell's
// status marker right where the program left the terminal's cursor. Waits
// for the marker and reads the pane. Rows keep the blanks the program wrote
// at their end. Without tmux, or when the marker does not come in time, the
// test fails. `whileRunning`, when given, is called once the pane has
// started, with a function that reads the pane's visible rows as they are.
PaneScreen RunInPane(int width, int height, const std::string& directory,
                     const std::vector<std::string>& command,
                     const std::function<void(const std::function<std::vector<std::string>()>& visibleRows)>&
                         whileRunning = {});

// The mode flags of a pane in which nothing has run.
const std::string& FreshPaneModeFlags();

struct TerminalRun {
    int exitStatus = -1;     // -1 when the process did not exit normally
    int signal = 0;          // the signal that ended it, if one did
    std::string out;         // every byte sent to the terminal
    bool modesKept = false;  // termios after the run equal to before it
    int pendingInput = -1;   // bytes typed and never read, after the run
};

// Runs `command` in `directory` with a new pseudo-terminal of width x height
// as its controlling terminal and standard input, output and error, in the
// modes a shell leaves (canonical, echo, signals). `whileRunning` gets the
// child's pid and the terminal's master side before anything is read from
// it; afterwards everything is drained until the child has ended.
TerminalRun RunOnPseudoTerminal(const std::vector<std::string>& command, const std::string& directory,
                                int width, int height,
                                const std::function<void(int pid, int master)>& whileRunning = {});

struct StoppedJobRun {
    TerminalRun run;              // the end, as RunOnPseudoTerminal gives it
    bool held = false;            // the run was held mid-way before Ctrl+Z
    bool stopped = false;         // Ctrl+Z stopped it
    bool modesGivenBack = false;  // stopped, the terminal's modes equal those before the run
    bool modesLeftAlone = false;  // in the background, the terminal kept the modes it had before the run
    bool quietAgain = false;      // continued, key echo is off again
};

// How the shell starts the job: as its foreground job (`romlist`), in the
// background (`romlist &`), or in the foreground with SIGTSTP ignored
// (after `trap '' TSTP`).
enum class JobStart { Foreground, Background, StopKeyIgnored };

// Runs `command` as a job of a small job-control shell on a new
// pseudo-terminal set up as for RunOnPseudoTerminal. Once the job is held
// mid-way (the terminal left unread): in the foreground, types Ctrl+Z, and
// when the job has stopped the shell takes the terminal back and looks at
// its modes, then does what `fg` does; in the background, the shell looks at
// the terminal's modes, then does what `fg` does. Afterwards everything is
// drained until the end.
StoppedJobRun RunStoppedAndContinued(const std::vector<std::string>& command, const std::string& directory,
                                     int width, int height, JobStart start = JobStart::Foreground);

// Waits until the terminal is full of output nobody reads and the program
// waits to write more (it is held mid-way). False when it ended first or
// the deadline passed.
bool WaitUntilOutputHeld(int master, int pid);
