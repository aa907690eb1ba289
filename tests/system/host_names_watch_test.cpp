// The cached listings against changes made behind the program's back while
// they are kept current by change reports: directories on the way renamed or
// joined by a better match, lists appearing in another case, a large list
// directory that starts the reports at once, and a child process that uses
// the host layer too.
#include "system/host_names.h"

#include <sys/stat.h>
#include <dirent.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/scratch_dir.h"
#include "system/delete_files.h"
#include "system/file_handles.h"

namespace {

// The counts at which the back end turns to change reports.
constexpr int NamesBeforeChangeReports = 1000;
constexpr std::size_t EntriesBeforeChangeReports = 1000;

// The host name of a DOS name, or its refusal.
HostName MapDosName(std::string_view dosName) {
    const DosName parts = ParseDosName(dosName);
    if (parts.error != 0) {
        HostName refused;
        refused.error = parts.error;
        return refused;
    }
    return HostNameOf(parts);
}

class WatchedListingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        HostForgetNames();
        root.MakeDir("bbs/lists");
        root.WriteFile("bbs/lists/cd1.lst", "1\r\n");
        ::setenv("DOS_DRIVE_C", root.path().c_str(), 1);
    }
    void TearDown() override {
        HostForgetNames();
        ::unsetenv("DOS_DRIVE_C");
    }

    // The mapped path with the drive root written as "<C>".
    std::string Mapped(std::string_view dosName) {
        HostName mapped = MapDosName(dosName);
        if (mapped.error != 0) return "error " + std::to_string(mapped.error);
        return "<C>" + mapped.path.substr(root.path().size());
    }

    // Resolves a list name as often as a large run does, so that change
    // reports are in use and every directory on the way is listed.
    void Settle() {
        for (int i = 0; i <= NamesBeforeChangeReports; ++i) {
            ASSERT_EQ(Mapped("C:\\BBS\\LISTS\\CD1.LST"), "<C>/bbs/lists/cd1.lst");
        }
    }

    ScratchDir root;
};

TEST_F(WatchedListingsTest, DirectoriesOnTheWayThatChangeAreSeen) {
    Settle();
    // A better match joins the drive root: the exact name wins from now on.
    root.MakeDir("BBS/LISTS");
    EXPECT_EQ(Mapped("C:\\BBS\\LISTS\\CD1.LST"), "<C>/BBS/LISTS/CD1.LST");
    std::filesystem::remove_all(root.Path("BBS"));
    EXPECT_EQ(Mapped("C:\\BBS\\LISTS\\CD1.LST"), "<C>/bbs/lists/cd1.lst");

    // The directory holding the lists is renamed and another one takes its
    // name: the names lead into the new one.
    std::filesystem::rename(root.Path("bbs/lists"), root.Path("bbs/old"));
    root.MakeDir("bbs/Lists");
    root.WriteFile("bbs/Lists/CD1.lst", "2\r\n");
    EXPECT_EQ(Mapped("C:\\BBS\\LISTS\\CD1.LST"), "<C>/bbs/Lists/CD1.lst");
    EXPECT_EQ(Mapped("C:\\BBS\\OLD\\CD1.LST"), "<C>/bbs/old/cd1.lst");

    // A parent above a listed directory is renamed: the old path is gone.
    std::filesystem::rename(root.Path("bbs"), root.Path("site"));
    EXPECT_EQ(Mapped("C:\\BBS\\LISTS\\CD1.LST"), "<C>/BBS/LISTS/CD1.LST");
    EXPECT_EQ(Mapped("C:\\SITE\\LISTS\\CD1.LST"), "<C>/site/Lists/CD1.lst");
}

TEST_F(WatchedListingsTest, ListsMadeBehindTheCacheAreFoundAndDeleted) {
    Settle();
    root.WriteFile("bbs/lists/CD2.LST", "old\r\n");
    ::mkfifo(root.Path("bbs/lists/cd3.lst").c_str(), 0644);
    EXPECT_EQ(Mapped("C:\\BBS\\LISTS\\cd2.lst"), "<C>/bbs/lists/CD2.LST");

    // The purge takes what the reports brought, and never the FIFO.
    EXPECT_EQ(DeleteMatchingFiles("C:\\BBS\\LISTS\\cd*.lst", false), 0);
    EXPECT_FALSE(root.Exists("bbs/lists/CD2.LST"));
    EXPECT_FALSE(root.Exists("bbs/lists/cd1.lst"));
    EXPECT_TRUE(root.Exists("bbs/lists/cd3.lst"));
    EXPECT_EQ(Mapped("C:\\BBS\\LISTS\\cd2.lst"), "<C>/bbs/lists/cd2.lst");

    // Made and gone again between two looks: no trace of it.
    root.WriteFile("bbs/lists/Cd4.lst", "x");
    std::filesystem::remove(root.Path("bbs/lists/Cd4.lst"));
    EXPECT_EQ(Mapped("C:\\BBS\\LISTS\\CD4.LST"), "<C>/bbs/lists/CD4.LST");
    EXPECT_EQ(DeleteMatchingFiles("C:\\BBS\\LISTS\\CD4.LST", true), 53);
}

// True when this process holds an inotify descriptor.
bool HoldsChangeReports() {
    DIR* fds = ::opendir("/proc/self/fd");
    if (fds == nullptr) return false;
    bool found = false;
    while (struct dirent* entry = ::readdir(fds)) {
        char target[64] = {};
        const std::string link = std::string("/proc/self/fd/") + entry->d_name;
        if (::readlink(link.c_str(), target, sizeof target - 1) > 0 && std::string(target) == "anon_inode:inotify") {
            found = true;
        }
    }
    ::closedir(fds);
    return found;
}

TEST_F(WatchedListingsTest, ALargeListDirectoryStartsTheReportsAtOnce) {
    const std::size_t count = EntriesBeforeChangeReports + 10;
    for (std::size_t n = 2; n < count + 2; ++n) root.WriteFile("bbs/lists/CD" + std::to_string(n) + ".LST", "x");
    ASSERT_FALSE(HoldsChangeReports());
    // One pattern of the purge reads the directory, watched from the start.
    EXPECT_EQ(DeleteMatchingFiles("C:\\BBS\\LISTS\\cd2*.lst", false), 0);
    EXPECT_TRUE(HoldsChangeReports());
    std::vector<HostEntry> left;
    ASSERT_EQ(HostListDirectory(HostDirectoryOf(ParseDosName("C:\\BBS\\LISTS")), {}, &left), 0);
    std::size_t onDisk = 0;
    for (const auto& entry : std::filesystem::directory_iterator(root.Path("bbs/lists"))) onDisk += entry.is_regular_file();
    EXPECT_EQ(left.size(), onDisk);
    EXPECT_FALSE(root.Exists("bbs/lists/CD2.LST"));

    // Changes behind the program's back, right after its own.
    root.WriteFile("bbs/lists/Cd2.lst", "new");
    EXPECT_EQ(Mapped("C:\\BBS\\LISTS\\CD2.LST"), "<C>/bbs/lists/Cd2.lst");
    std::filesystem::remove(root.Path("bbs/lists/CD3.LST"));
    EXPECT_EQ(Mapped("C:\\BBS\\LISTS\\cd3.lst"), "<C>/bbs/lists/cd3.lst");
    EXPECT_EQ(DeleteMatchingFiles("C:\\BBS\\LISTS\\CD3.LST", true), 53);
    OpenOutcome created = CreateOrEmptyFile("C:\\BBS\\LISTS\\cd3.lst");
    ASSERT_EQ(created.error, 0);
    CloseFile(created.handle);
    EXPECT_EQ(Mapped("C:\\BBS\\LISTS\\CD3.LST"), "<C>/bbs/lists/cd3.lst");
    EXPECT_EQ(DeleteMatchingFiles("C:\\BBS\\LISTS\\CD3.LST", true), 0);
    EXPECT_FALSE(root.Exists("bbs/lists/cd3.lst"));
}

TEST_F(WatchedListingsTest, AChildUsingTheHostLayerLeavesTheParentCurrent) {
    Settle();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child's own look and change; the parent must still see it.
        const bool mapped = MapDosName("C:\\BBS\\LISTS\\CD1.LST").path == root.Path("bbs/lists/cd1.lst");
        OpenOutcome created = CreateOrEmptyFile("C:\\BBS\\LISTS\\Cd5.Lst");
        CloseFile(created.handle);
        const int deleted = DeleteMatchingFiles("C:\\BBS\\LISTS\\CD1.LST", true);
        ::_exit(mapped && created.error == 0 && deleted == 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(Mapped("C:\\BBS\\LISTS\\CD5.LST"), "<C>/bbs/lists/Cd5.Lst");
    EXPECT_EQ(Mapped("C:\\BBS\\LISTS\\CD1.LST"), "<C>/bbs/lists/CD1.LST");
    EXPECT_EQ(DeleteMatchingFiles("C:\\BBS\\LISTS\\CD1.LST", true), 53);
}

}  // namespace
