// Starting the program under test with pipes for its output.
#include "support/run_program.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <signal.h>

#include "support/unprivileged.h"

namespace {

// Reads both pipes in one loop, because emptying one to its end first could leave the child
// blocked on the other once that is full. A descriptor is closed here when its read gives end of
// file or an error other than EINTR.
void DrainPipes(int outFd, int errFd, std::string& out, std::string& err) {
    pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
    std::string* sinks[2] = {&out, &err};
    int open = 2;
    char buffer[65536];
    while (open > 0) {
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            // Any event leads to a read, not just POLLIN: a hang-up with nothing left to read
            // shows as a read of 0.
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, static_cast<std::size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                ::close(fds[i].fd);
                // poll skips negative descriptors, so the other pipe can go on alone.
                fds[i].fd = -1;
                --open;
            }
        }
    }
}

// The command's words, then the run's arguments. `dropToOther`: the child
// becomes the unprivileged user before the exec.
ProgramResult RunCommand(const std::vector<std::string>& command, const ProgramRun& run, bool dropToOther) {
    int outPipe[2], errPipe[2];
    // Close-on-exec keeps the pipe ends out of the program; the dup2 copies on 1 and 2 lack the
    // flag and survive. With sharedLog nothing holds errPipe's write end after the exec, so
    // result.err stays empty.
    if (::pipe2(outPipe, O_CLOEXEC) != 0 || ::pipe2(errPipe, O_CLOEXEC) != 0) std::abort();

    pid_t child = ::fork();
    if (child == 0) {
        int devNull = ::open("/dev/null", O_RDONLY);
        ::dup2(devNull, STDIN_FILENO);
        ::dup2(outPipe[1], STDOUT_FILENO);
        ::dup2(run.sharedLog ? outPipe[1] : errPipe[1], STDERR_FILENO);
        if (!run.directory.empty() && ::chdir(run.directory.c_str()) != 0) ::_exit(200);
        for (const auto& [name, value] : run.environment) ::setenv(name.c_str(), value.c_str(), 1);
        // Zero is a limit too; only a negative value leaves the child's limit as inherited.
        if (run.fileSizeLimit >= 0) {
            rlimit limit{static_cast<rlim_t>(run.fileSizeLimit), static_cast<rlim_t>(run.fileSizeLimit)};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        // Runs after the environment is set, so it can still change or unset variables, and before
        // the user is dropped.
        if (run.inChild) run.inChild();
        if (dropToOther) {
            // The user goes last: after setuid the child could no longer change its groups.
            if (::setgroups(0, nullptr) != 0 || ::setgid(UnprivilegedId) != 0 || ::setuid(UnprivilegedId) != 0)
                ::_exit(201);
        }
        ::signal(SIGPIPE, SIG_DFL);
        std::vector<char*> argv;
        for (const std::string& a : command) argv.push_back(const_cast<char*>(a.c_str()));
        for (const std::string& a : run.arguments) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(202);
    }
    ::close(outPipe[1]);
    ::close(errPipe[1]);

    // Nothing is drained until this returns, so a child that fills a pipe stays blocked unless the
    // callback reads from it.
    if (run.whileRunning) run.whileRunning(child, outPipe[0], errPipe[0]);
    ProgramResult result;
    // Draining comes before waitpid, since a child blocked on a full pipe would never end.
    DrainPipes(outPipe[0], errPipe[0], result.out, result.err);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {}
    if (WIFEXITED(status)) result.exitStatus = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    return result;
}

}  // namespace

const char* const LineEnd = "\n";
const char* const Documentation = "man romlist";

std::string RomlistPath() { return ROMLIST_BINARY; }

std::vector<std::string> TargetCommand(const std::string& path) {
    // The launcher's words come before the path, so execv starts the launcher if there is one.
    std::vector<std::string> command = {ROMLIST_LAUNCHER};
    command.push_back(path);
    return command;
}

// As root a run where permissions must bite is user 65534's, with a copy of
// the program that user can reach.
ProgramResult RunProgram(const std::string& program, const ProgramRun& run) {
    // Without root there is no user to drop to, and the program runs from its own path.
    const bool dropToOther = run.unprivileged && RunningAsRoot();
    return RunCommand({dropToOther ? ReachableProgram(program) : program}, run, dropToOther);
}

ProgramResult RunRomlist(const ProgramRun& run) {
    const bool dropToOther = run.unprivileged && RunningAsRoot();
    const std::string path = dropToOther ? ReachableProgram(RomlistPath()) : RomlistPath();
    return RunCommand(TargetCommand(path), run, dropToOther);
}
