// Runs the built romlist as a separate process for end-to-end tests: in a
// given directory, with extra environment, standard output and error captured
// through pipes (line mode), and optionally as an unprivileged user or under
// a file-size limit.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

struct ProgramRun {
    std::string directory;                                   // working directory
    std::vector<std::string> arguments;                      // after argv[0]
    std::vector<std::pair<std::string, std::string>> environment;   // added or replaced
    // Where permissions must bite: as root the run is user 65534's, with a
    // copy of the program that user can reach; otherwise the test's user.
    bool unprivileged = false;
    // Standard error into the pipe of standard output, as in one log
    // (">log 2>&1"): all of it comes back in `out`.
    bool sharedLog = false;
    long fileSizeLimit = -1;         // RLIMIT_FSIZE in bytes, -1 for none
    std::function<void()> inChild;   // runs in the child before exec
    // Runs in the test while the child runs, before its output is read: with
    // the child's pid and the read ends of its standard output and error,
    // which nobody else reads until this returns (a full pipe holds the run
    // mid-way). What it reads itself is not in the result.
    std::function<void(int pid, int outFd, int errFd)> whileRunning;
};

struct ProgramResult {
    int exitStatus = -1;     // -1 when the process did not exit normally
    int signal = 0;          // the signal that ended it, if one did
    std::string out;
    std::string err;
};

// Runs the built romlist, or the host program at `path`.
ProgramResult RunRomlist(const ProgramRun& run);
ProgramResult RunProgram(const std::string& path, const ProgramRun& run);

// The end of a console line in line mode: "\r\n" on Windows, "\n" elsewhere.
extern const char* const LineEnd;

// Where --help and the warnings send the reader: "man romlist", and on
// Windows the README that comes in the zip.
extern const char* const Documentation;

// The built program's path.
std::string RomlistPath();

// The command that starts a program of this build: its path, after the
// emulator and its options in a cross build.
std::vector<std::string> TargetCommand(const std::string& path);
