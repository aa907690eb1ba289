// Forked children for tests that need permission checks or other process
// limits, and the places those children can reach.
#include "support/unprivileged.h"

#include <grp.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <map>

#include "support/site_fixture.h"

namespace fs = std::filesystem;

namespace {

// The child's status: exit code, 128 + signal, or -1 on failure to wait.
int WaitFor(pid_t pid) {
    int status = 0;
    // A signal that reaches the test while it waits makes waitpid fail with EINTR although the
    // child still runs, so only that error leads to another wait.
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    // A child ended by SIGKILL (9) gives 137. A body that returns 137 gives the same number, so
    // tests should keep their own codes below 128.
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

// Ends the child with _exit, which skips static destructors and exit handlers. With a plain exit
// the child would run the inherited ~ProgramCopies and delete the directory the parent still uses.
// Only the low eight bits survive: -1 arrives as 255 and 256 as 0. An exception becomes 254 and
// never unwinds into the test's own frames.
[[noreturn]] void RunBodyAndExit(const std::function<int()>& body) {
    int result = 255;
    try {
        result = body();
    } catch (...) {
        result = 254;
    }
    ::_exit(result & 0xff);
}

// Every directory from the root down to `path` lets others pass.
bool OthersCanReach(const fs::path& path) {
    std::error_code error;
    // Links are resolved first, so the loop checks the real directories; a path that does not
    // exist counts as out of reach.
    const fs::path full = fs::canonical(path, error);
    if (error) return false;
    fs::path walked;
    for (const fs::path& part : full) {
        walked /= part;
        struct stat st;
        if (::stat(walked.c_str(), &st) != 0 || (st.st_mode & S_IXOTH) == 0) return false;
    }
    return true;
}

// The copies of programs made by ReachableProgram, removed at exit.
struct ProgramCopies {
    std::string directory;
    std::map<std::string, std::string> byProgram;
    ~ProgramCopies() {
        if (directory.empty()) return;
        std::error_code ignored;
        fs::remove_all(directory, ignored);
    }
};

}  // namespace

bool RunningAsRoot() { return ::geteuid() == 0; }

// The pipe separates a body's own status from a child that never got to run it. The child sends
// one byte after giving up root and before calling the body, and the parent trusts the status only
// if that byte came.
int RunUnprivileged(const std::function<int()>& body) {
    int ready[2];
    if (::pipe(ready) != 0) return -1;
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(ready[0]);
        ::close(ready[1]);
        return -1;
    }
    if (pid == 0) {
        ::close(ready[0]);
        // Groups go first and the user id last, because after setuid the process may no longer
        // change its groups.
        if (RunningAsRoot() &&
            (::setgroups(0, nullptr) != 0 || ::setgid(UnprivilegedId) != 0 || ::setuid(UnprivilegedId) != 0 ||
             ::geteuid() != static_cast<uid_t>(UnprivilegedId))) {
            ::_exit(0);   // no byte on the pipe: the parent reports -1
        }
        const char byte = 1;
        (void)!::write(ready[1], &byte, 1);
        ::close(ready[1]);
        RunBodyAndExit(body);
    }
    ::close(ready[1]);
    char byte = 0;
    ssize_t got;
    // The parent has closed its own write end, so a child that exits without writing makes read
    // return 0 instead of blocking forever.
    do {
        got = ::read(ready[0], &byte, 1);
    } while (got < 0 && errno == EINTR);
    ::close(ready[0]);
    // Waited for even when no byte came, so that no zombie is left behind.
    const int status = WaitFor(pid);
    return got == 1 ? status : -1;
}

int RunInChild(const std::function<int()>& body) {
    const pid_t pid = ::fork();
    if (pid < 0) return -1;
    if (pid == 0) RunBodyAndExit(body);
    return WaitFor(pid);
}

void GiveToUnprivileged(const char* path) {
    if (!RunningAsRoot()) return;
    // lchown changes a symbolic link itself, not the file it points to, which may lie outside the
    // test's directory.
    if (::lchown(path, UnprivilegedId, UnprivilegedId) != 0) {
        ADD_FAILURE() << "cannot give " << path << " to user " << UnprivilegedId;
    }
}

std::string TemporaryBase() {
    const char* tmp = std::getenv("TMPDIR");
    const std::string base = (tmp != nullptr && *tmp != '\0') ? tmp : "/tmp";
    if (RunningAsRoot() && !OthersCanReach(base)) return "/tmp";
    return base;
}

std::string ReachableProgram(const std::string& program) {
    if (!RunningAsRoot()) return program;
    static ProgramCopies copies;
    const auto known = copies.byProgram.find(program);
    if (known != copies.byProgram.end()) return known->second;
    if (copies.directory.empty()) {
        std::string pattern = TemporaryBase() + "/romlist-programs-XXXXXX";
        // mkdtemp fills in the X's in place and makes the directory with mode 0700; without the
        // chmod the unprivileged user could not enter it.
        if (::mkdtemp(pattern.data()) == nullptr || ::chmod(pattern.c_str(), 0755) != 0) {
            ADD_FAILURE() << "cannot make a directory for program copies under " << TemporaryBase();
            return program;
        }
        copies.directory = pattern;
    }
    // The running number keeps programs with equal file names apart: the first copy is "0-name",
    // the second "1-name".
    const std::string copy =
        copies.directory + "/" + std::to_string(copies.byProgram.size()) + "-" + fs::path(program).filename().string();
    std::error_code error;
    fs::copy_file(program, copy, error);
    if (!error) fs::permissions(copy, fs::perms(0755), error);
    if (error) {
        ADD_FAILURE() << "cannot copy " << program << ": " << error.message();
        return program;
    }
    copies.byProgram[program] = copy;
    return copy;
}

void TestSite::GiveToUnprivileged() const {
    if (!RunningAsRoot()) return;   // the user's own already
    std::error_code ignored;
    ::GiveToUnprivileged(root_.c_str());
    // The iterator does not yield root_ itself, hence the separate call before the loop. Files
    // made after this call keep their owner.
    for (auto it = fs::recursive_directory_iterator(root_, ignored);
         it != fs::recursive_directory_iterator(); it.increment(ignored))
        ::GiveToUnprivileged(it->path().c_str());
}
