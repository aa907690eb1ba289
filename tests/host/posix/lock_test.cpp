// The directory lock on POSIX: a second holder waits, a wait can be ended,
// the lock goes with the process however it ends, and a directory that
// cannot be locked is no failure.
#include "host/lock.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "dos/dos_names.h"
#include "host/names.h"
#include "support/scratch_dir.h"

namespace {

class HostLockTest : public ::testing::Test {
protected:
    void SetUp() override {
        root.MakeDir("Lists");
        ::setenv("DOS_DRIVE_C", root.path().c_str(), 1);
    }
    void TearDown() override { ::unsetenv("DOS_DRIVE_C"); }

    static HostName Lists() { return HostDirectoryOf(ParseDosName("C:\\LISTS")); }

    // Whether another open of the directory could take the lock now.
    bool Free() const {
        const int fd = ::open(root.Path("Lists").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        const bool free = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        if (fd >= 0) ::close(fd);
        return free;
    }

    ScratchDir root;
};

TEST_F(HostLockTest, WaitsWhileAnotherHoldsItThenHoldsItItself) {
    const int other = ::open(root.Path("Lists").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_EQ(::flock(other, LOCK_EX), 0);
    int waits = 0;
    EXPECT_TRUE(HostLockDirectory(Lists(), [&] {
        if (++waits == 3) ::close(other);   // the other holder ends
    }));
    EXPECT_EQ(waits, 3);
    EXPECT_FALSE(Free());
    EXPECT_TRUE(std::filesystem::is_empty(root.Path("Lists"))) << "no lock file";

    // Taking another drops the one held before.
    root.MakeDir("Other");
    EXPECT_TRUE(HostLockDirectory(HostDirectoryOf(ParseDosName("C:\\OTHER")), [] {}));
    EXPECT_TRUE(Free());
}

TEST_F(HostLockTest, ALockGoesWithItsProcessHoweverItEnds) {
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t holder = ::fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        const bool locked = HostLockDirectory(Lists(), [] {});
        (void)!::write(ready[1], locked ? "y" : "n", 1);
        ::pause();
        ::_exit(0);
    }
    char locked = 0;
    ASSERT_EQ(::read(ready[0], &locked, 1), 1);
    ::close(ready[0]);
    ::close(ready[1]);
    EXPECT_EQ(locked, 'y');
    EXPECT_FALSE(Free());
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    EXPECT_TRUE(Free());
}

TEST_F(HostLockTest, AWaitEndsWhenItsCallbackThrowsAndAMissingDirectoryIsNoLock) {
    const int other = ::open(root.Path("Lists").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_EQ(::flock(other, LOCK_EX), 0);
    EXPECT_THROW(HostLockDirectory(Lists(), [] { throw std::runtime_error("break"); }), std::runtime_error);
    ::close(other);
    EXPECT_TRUE(Free()) << "the interrupted wait holds nothing";

    int waits = 0;
    EXPECT_FALSE(HostLockDirectory(HostDirectoryOf(ParseDosName("C:\\MISSING")), [&] { ++waits; }));
    EXPECT_EQ(waits, 0);
}

}  // namespace
