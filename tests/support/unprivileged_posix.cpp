// Forked children for tests that need another user or other process limits.
#include "support/unprivileged.h"

#include <grp.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "support/site_fixture.h"

namespace {

// The child's status: exit code, 128 + signal, or -1 on failure to wait.
int WaitFor(pid_t pid) {
    int status = 0;
    // A signal handled by the test process can interrupt the wait, which is then repeated; giving
    // up would leave the child unreaped.
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    // A child ended by SIGKILL, signal 9, gives 137.
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

[[noreturn]] void RunBodyAndExit(const std::function<int()>& body) {
    int result = 255;
    // An exception must not leave this function, or the child would go on running the parent's
    // tests. _exit likewise skips the exit handlers and stdio buffers copied from the parent. Only
    // the low byte is passed on, so a result of -1 arrives as 255.
    try {
        result = body();
    } catch (...) {
        result = 254;
    }
    ::_exit(result & 0xff);
}

}  // namespace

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
        // The groups go first and the user last, because after setuid the process no longer has
        // the right to change its groups.
        if (::setgroups(0, nullptr) != 0 || ::setgid(UnprivilegedId) != 0 || ::setuid(UnprivilegedId) != 0 ||
            ::geteuid() != static_cast<uid_t>(UnprivilegedId)) {
            ::_exit(0);   // no byte on the pipe: the parent reports -1
        }
        // Sent before the body starts, so any status that follows it belongs to the body.
        const char byte = 1;
        (void)!::write(ready[1], &byte, 1);
        ::close(ready[1]);
        RunBodyAndExit(body);
    }
    ::close(ready[1]);
    char byte = 0;
    ssize_t got;
    // The parent's write end is closed by now, so a child that exits without sending its byte
    // makes this read return 0 rather than block.
    do {
        got = ::read(ready[0], &byte, 1);
    } while (got < 0 && errno == EINTR);
    ::close(ready[0]);
    // The child is reaped in either case. An exit status of 0 alone would not tell a successful
    // body from a failed drop; the byte does.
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
    if (::lchown(path, UnprivilegedId, UnprivilegedId) != 0) {
        ADD_FAILURE() << "cannot give " << path << " to user " << UnprivilegedId;
    }
}

void TestSite::GiveToUnprivileged() const {
    std::error_code ignored;
    ::GiveToUnprivileged(root_.c_str());
    // Errors do not throw: a failed step turns the iterator into the end one and stops the walk.
    // Linked directories are not entered, and lchown changes the link itself.
    for (auto it = std::filesystem::recursive_directory_iterator(root_, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored))
        ::GiveToUnprivileged(it->path().c_str());
}
