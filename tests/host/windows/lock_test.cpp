// The directory lock on Windows: a second holder waits, whatever its
// spelling of the directory, while the directory stays open to its files;
// the lock goes with its holder; a wait can be ended, and a directory that
// cannot be locked is no failure. The other run is a thread that owns the
// directory's mutex as another process would, and gives it up by ending.
#include "host/lock.h"
#include "host/windows/lock.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <thread>

#include "dos/delete_files.h"
#include "dos/dos_names.h"
#include "host/names.h"
#include "support/scratch_dir.h"

namespace {

class WindowsLockTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_.MakeDir("Lists");
        root_.MakeDir("Other");
        const std::wstring root = std::filesystem::path(root_.path()).wstring();
        ::SetEnvironmentVariableW(L"DOS_DRIVE_C", root.c_str());
        ::SetEnvironmentVariableW(L"DOS_DRIVE_D", root.c_str());
    }
    void TearDown() override {
        HostLockDirectory(HostDirectoryOf(ParseDosName("C:\\OTHER")), [] {});   // lets go of Lists
        ::SetEnvironmentVariableW(L"DOS_DRIVE_C", nullptr);
        ::SetEnvironmentVariableW(L"DOS_DRIVE_D", nullptr);
    }

    static HostName Lists() { return HostDirectoryOf(ParseDosName("C:\\LISTS")); }

    ScratchDir root_;
};

// Another run: takes the lock of Lists in a thread of its own and holds it
// until told to end.
class OtherRun {
public:
    OtherRun() : ready_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)), end_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
        thread_ = std::thread([this] {
            const std::wstring name = DirectoryLockName(HostDirectoryOf(ParseDosName("d:\\lists\\")));
            HANDLE mutex = name.empty() ? nullptr : ::CreateMutexW(nullptr, FALSE, name.c_str());
            locked_ = mutex != nullptr && ::WaitForSingleObject(mutex, 0) == WAIT_OBJECT_0;
            ::SetEvent(ready_);
            ::WaitForSingleObject(end_, INFINITE);
            if (mutex != nullptr) ::CloseHandle(mutex);   // the thread ends owning it: given up
        });
        ::WaitForSingleObject(ready_, INFINITE);
    }
    ~OtherRun() {
        End();
        ::CloseHandle(ready_);
        ::CloseHandle(end_);
    }
    OtherRun(const OtherRun&) = delete;
    OtherRun& operator=(const OtherRun&) = delete;

    bool Locked() const { return locked_; }
    void End() {
        ::SetEvent(end_);
        if (thread_.joinable()) thread_.join();
    }

private:
    HANDLE ready_;
    HANDLE end_;
    bool locked_ = false;
    std::thread thread_;
};

TEST_F(WindowsLockTest, WaitsWhileAnotherHoldsItAndTheDirectoryStaysInUse) {
    OtherRun other;
    ASSERT_TRUE(other.Locked());
    // Held by the other: its lists are made, found and purged as usual.
    root_.WriteFile("Lists/cd1.lst", "1\r\n");
    EXPECT_EQ(DeleteMatchingFiles("C:\\LISTS\\cd1*.lst", true), 0);

    int waits = 0;
    EXPECT_TRUE(HostLockDirectory(Lists(), [&] {
        if (++waits == 3) other.End();   // the other run ends
    }));
    EXPECT_EQ(waits, 3);
    EXPECT_TRUE(std::filesystem::is_empty(root_.Path("Lists"))) << "no lock file";
}

TEST_F(WindowsLockTest, AWaitEndsWhenItsCallbackThrowsAndAMissingDirectoryIsNoLock) {
    {
        OtherRun other;
        ASSERT_TRUE(other.Locked());
        EXPECT_THROW(HostLockDirectory(Lists(), [] { throw std::runtime_error("break"); }), std::runtime_error);
    }
    int waits = 0;
    EXPECT_TRUE(HostLockDirectory(Lists(), [&] { ++waits; })) << "the interrupted wait holds nothing";
    EXPECT_EQ(waits, 0);
    EXPECT_FALSE(HostLockDirectory(HostDirectoryOf(ParseDosName("C:\\MISSING")), [&] { ++waits; }));
    EXPECT_EQ(waits, 0);
}

}  // namespace
