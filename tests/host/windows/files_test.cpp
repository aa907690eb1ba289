// The purge rule on Windows: normal files that match are deleted; a file
// with the read-only attribute, a hidden or system file and a directory are
// kept; a link is removed itself and what it points at never. A list is
// emptied only when it is a file of its own, never through a link, and put
// in place by one rename over the old list, which an open reader stops.
#include "dos/delete_files.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "dos/dos_names.h"
#include "dos/file_handles.h"
#include "host/error_numbers.h"
#include "host/files.h"
#include "host/names.h"
#include "support/scratch_dir.h"
#include "support/wine_host.h"

namespace {

namespace fs = std::filesystem;

std::set<std::string> Names(const fs::path& directory) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory)) names.insert(entry.path().filename().string());
    return names;
}

// A symbolic link: Windows' own, or under Wine (which does not make them)
// one of the host, made by the host's ln.
bool MakeLink(const fs::path& link, const std::wstring& target, bool directory) {
    ::CreateSymbolicLinkW(link.c_str(), target.c_str(),
                          (directory ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0) |
                              SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE);
    if (fs::exists(fs::symlink_status(link))) return true;
    const std::string hostLink = HostPathOf(link);
    if (hostLink.empty()) return false;
    return RunOnHost(L"/bin/ln -s \"" + target + L"\" \"" + std::wstring(hostLink.begin(), hostLink.end()) + L"\"",
                     [&] { return fs::exists(fs::symlink_status(link)); });
}

class WindowsPurgeTest : public ::testing::Test {
protected:
    void SetUp() override {
        lists_ = fs::path(scratch_.MakeDir("LISTS"));
        drive_ = fs::path(scratch_.path()).wstring();
        ::SetEnvironmentVariableW(L"DOS_DRIVE_C", drive_.c_str());
    }
    void TearDown() override {
        for (const auto& entry : fs::directory_iterator(lists_)) {
            ::SetFileAttributesW(entry.path().c_str(), FILE_ATTRIBUTE_NORMAL);
        }
        ::SetEnvironmentVariableW(L"DOS_DRIVE_C", nullptr);
    }
    void File(const char* name, DWORD attributes = FILE_ATTRIBUTE_NORMAL) const {
        scratch_.WriteFile(std::string("LISTS/") + name, name);
        ASSERT_TRUE(::SetFileAttributesW((lists_ / name).c_str(), attributes));
    }

    ScratchDir scratch_;
    fs::path lists_;
    std::wstring drive_;
};

TEST_F(WindowsPurgeTest, NormalFilesGoTheOthersStay) {
    File("cd1.lst");
    File("CD12.LST");
    File("cd2.lst", FILE_ATTRIBUTE_READONLY);
    File("cd3.lst", FILE_ATTRIBUTE_HIDDEN);
    File("cd4.lst", FILE_ATTRIBUTE_SYSTEM);
    File("cd5.lst", FILE_ATTRIBUTE_ARCHIVE);
    File("cd0.lst");
    fs::create_directory(lists_ / "cd6.lst");

    // Passing over refusals, as the purge does: the read-only file is one.
    EXPECT_EQ(DeleteMatchingFiles("C:\\LISTS\\cd1*.lst", false), 0);
    EXPECT_EQ(DeleteMatchingFiles("C:\\LISTS\\cd2*.lst", false), ErrAccessDenied);
    for (const char* digit : {"3", "4", "5", "6"}) {
        DeleteMatchingFiles(std::string("C:\\LISTS\\cd") + digit + "*.lst", false);
    }
    EXPECT_EQ(Names(lists_), (std::set<std::string>{"cd0.lst", "cd2.lst", "cd3.lst", "cd4.lst", "cd6.lst"}));
    EXPECT_EQ(scratch_.ReadFile("LISTS/cd2.lst"), "cd2.lst");

    // Hidden, system and directory entries are not even matched.
    EXPECT_EQ(DeleteMatchingFiles("C:\\LISTS\\cd3.lst", true), ErrFileNotFound);
    EXPECT_EQ(DeleteMatchingFiles("C:\\LISTS\\cd6.lst", true), ErrFileNotFound);
}

TEST_F(WindowsPurgeTest, ALinkGoesAndWhatItPointsAtStays) {
    scratch_.WriteFile("target.dat", "target");
    fs::create_directory(scratch_.path() + "/emptydir");
    ASSERT_TRUE(MakeLink(lists_ / "cd7.lst", UnderWine() ? L"../target.dat" : L"..\\target.dat", false));
    ASSERT_TRUE(MakeLink(lists_ / "cd8.lst", UnderWine() ? L"../emptydir" : L"..\\emptydir", true));

    DeleteMatchingFiles("C:\\LISTS\\cd*.lst", false);
    EXPECT_EQ(scratch_.ReadFile("target.dat"), "target");
    EXPECT_TRUE(fs::is_directory(scratch_.path() + "/emptydir"));
    // Wine opens a host link as what it points at, even when told not to
    // follow it, so it cannot remove the link itself: there the links stay.
    if (!UnderWine()) {
        EXPECT_TRUE(Names(lists_).empty());
    }
}

TEST_F(WindowsPurgeTest, AListIsEmptiedOnlyWhenItIsAFileOfItsOwn) {
    File("cd1.lst", FILE_ATTRIBUTE_HIDDEN);   // the purge leaves it; the run empties it
    scratch_.WriteFile("target.dat", "target");
    ASSERT_TRUE(MakeLink(lists_ / "cd2.lst", UnderWine() ? L"../target.dat" : L"..\\target.dat", false));

    const OpenOutcome list = CreateOrEmptyFile("C:\\LISTS\\cd1.lst");
    ASSERT_EQ(list.error, 0);
    CloseFile(list.handle);
    EXPECT_EQ(scratch_.ReadFile("LISTS/cd1.lst"), "");

    EXPECT_EQ(CreateOrEmptyFile("C:\\LISTS\\cd2.lst").error, ErrAccessDenied);
    EXPECT_EQ(scratch_.ReadFile("target.dat"), "target");
    CloseAllFiles();
}

// The site check's question about a list's create is answered as the create
// itself then is, and asking creates nothing.
TEST_F(WindowsPurgeTest, CreateRefusalIsWhatTheCreateThenMeets) {
    File("cd1.lst");
    File("cd2.lst", FILE_ATTRIBUTE_READONLY);
    File("cd3.lst", FILE_ATTRIBUTE_HIDDEN);
    fs::create_directory(lists_ / "cd4.lst");
    scratch_.WriteFile("PLAIN", "p");
    const struct {
        const char* name;
        int error;
    } cases[] = {
        {"C:\\LISTS\\cd1.lst", 0},
        // Wine lets a host user who may write any file (root) empty a
        // read-only one: there the query need only agree with the create.
        {"C:\\LISTS\\cd2.lst", UnderWine() ? -1 : ErrAccessDenied},
        {"C:\\LISTS\\cd3.lst", 0},
        {"C:\\LISTS\\cd4.lst", ErrAccessDenied},
        {"C:\\LISTS\\cd5.lst", 0},
        {"C:\\MISSING\\cd1.lst", ErrPathNotFound},
        {"C:\\PLAIN\\cd1.lst", ErrPathNotFound},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const HostName name = HostNameOf(ParseDosName(c.name));
        // What is at the name: its attributes and size, none when nothing.
        const auto state = [&] {
            WIN32_FILE_ATTRIBUTE_DATA data{};
            if (!::GetFileAttributesExW(name.path.c_str(), GetFileExInfoStandard, &data)) return std::string("none");
            return std::to_string(data.dwFileAttributes) + " " + std::to_string(data.nFileSizeLow);
        };
        const std::string before = state();
        const int asked = HostCreateRefusal(name);
        EXPECT_EQ(state(), before);   // asking creates and empties nothing
        const OpenOutcome created = CreateOrEmptyFile(c.name);
        EXPECT_EQ(created.error, asked);
        if (c.error != -1) {
            EXPECT_EQ(created.error, c.error);
        }
        CloseAllFiles();
    }
}

// A new list goes in place by one rename over the old one, which Windows
// (and Wine) refuse while a reader holds the old list open, whether or not
// it shares deletion: both files then stay as they were, and the reader
// goes on reading the old bytes it opened. Once the reader has closed it,
// the rename goes through.
TEST_F(WindowsPurgeTest, AReplaceIsRefusedWhileAReaderHoldsTheOldList) {
    const HostName directory = HostDirectoryOf(ParseDosName("C:\\LISTS"));
    const HostName from = HostNameIn(directory, "cd1.ls~");
    const HostName to = HostNameIn(directory, "cd1.lst");
    for (const DWORD share : {DWORD{FILE_SHARE_READ | FILE_SHARE_WRITE},
                              DWORD{FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE}}) {
        SCOPED_TRACE((share & FILE_SHARE_DELETE) != 0 ? "sharing deletion" : "denying deletion");
        scratch_.WriteFile("LISTS/cd1.lst", "old\r\n");
        scratch_.WriteFile("LISTS/cd1.ls~", "1\r\n");
        HANDLE reader = ::CreateFileW(to.path.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(reader, INVALID_HANDLE_VALUE);
        EXPECT_EQ(HostReplace(from, to), ErrAccessDenied);
        char bytes[16] = {};
        DWORD read = 0;
        ::ReadFile(reader, bytes, sizeof bytes, &read, nullptr);
        ::CloseHandle(reader);
        EXPECT_EQ(std::string(bytes, read), "old\r\n");
        EXPECT_EQ(scratch_.ReadFile("LISTS/cd1.lst"), "old\r\n");
        EXPECT_EQ(scratch_.ReadFile("LISTS/cd1.ls~"), "1\r\n");

        EXPECT_EQ(HostReplace(from, to), 0);
        EXPECT_EQ(scratch_.ReadFile("LISTS/cd1.lst"), "1\r\n");
        EXPECT_EQ(Names(lists_), std::set<std::string>{"cd1.lst"});
    }
}

}  // namespace
