// The whole program on POSIX hosts only: a name kept byte for byte, a purged
// link, Ctrl+C (SIGINT) while the run is held by an unread pipe, and code
// page 437 names found in their UTF-8 spelling.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "support/run_program.h"
#include "support/site_fixture.h"

namespace {

ProgramResult RunIn(const TestSite& site, ProgramRun run = {}) {
    run.directory = site.Root().string();
    return RunRomlist(run);
}

// Every byte of a name reaches the host (Windows trims trailing spaces and
// dots by its own rules).
TEST(Run, ATrailingSpaceStaysInTheListDirectory) {
    TestSite site;
    site.WriteConfig("BASE", "LISTS ", "1");
    site.WriteDatabase({1});
    site.WriteFile("LISTS /cd1old.lst", "old\r\n");
    site.MakeDir("LISTS");

    ProgramResult r = RunIn(site);
    EXPECT_EQ(r.exitStatus, 0) << r.out << r.err;
    EXPECT_EQ(site.List("LISTS "), (std::vector<std::string>{"cd1.lst"}));
    EXPECT_TRUE(site.List("LISTS").empty());
}

// A link the purge meets goes, and so does one at a list's own name, which
// the new list replaces: never their targets.
TEST(Run, PurgeAndListsReplaceALinkNotItsTarget) {
    TestSite site;
    site.WriteConfig("BASE", "LISTS", "1");
    site.WriteDatabase({1});
    site.MakeDir("LISTS");
    ASSERT_EQ(::symlink("../target.txt", site.Path("LISTS/cd8.lst").c_str()), 0);
    ASSERT_EQ(::symlink("../target.txt", site.Path("LISTS/cd1.lst").c_str()), 0);
    site.WriteFile("target.txt", "link target\r\n");

    ASSERT_EQ(RunIn(site).exitStatus, 0);
    EXPECT_EQ(site.List("LISTS"), (std::vector<std::string>{"cd1.lst"}));
    EXPECT_FALSE(std::filesystem::is_symlink(site.Path("LISTS/cd1.lst")));
    EXPECT_EQ(site.ReadFile("LISTS/cd1.lst"), "1\r\n");
    EXPECT_EQ(site.ReadFile("target.txt"), "link target\r\n");   // the links went, not their target
}

// What a killed run left of its own goes first at the next run, whatever
// its letter case and whether this run writes that CD's list or not; a name
// that only looks alike stays.
TEST(Run, ListsAKilledRunLeftGoAtTheNextRun) {
    TestSite site;
    site.WriteConfig("BASE", "LISTS", "3");
    site.WriteDatabase({1, 3});   // CD 2 empty
    site.MakeDir("LISTS");
    for (const char* name : {"cd1.ls~", "cd2.ls~", "CD17.LS~", "cd02.ls~", "cd.ls~", "cd2.lst~"})
        site.WriteFile(std::string("LISTS/") + name, "1\r");

    const ProgramResult r = RunIn(site);
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(site.List("LISTS"), (std::vector<std::string>{"cd.ls~", "cd02.ls~", "cd1.lst", "cd2.lst~", "cd3.lst"}));
}

TEST(Run, BreakRequestBetweenCdsLeavesNoListChanged) {
    constexpr int CdCount = 9999;   // far more progress text than a pipe holds
    TestSite site;
    MakeOneRecordPerCdSite(site, CdCount);   // every CD done leaves its list

    ProgramRun run;
    run.whileRunning = [](int pid, int outFd, int) {
        // Wait until the unread pipe is full and the run is held mid-way.
        int last = -1;
        for (int waited = 0; waited < 10000; waited += 50) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            int queued = 0;
            ::ioctl(outFd, FIONREAD, &queued);
            if (queued > 32768 && queued == last) break;   // the pipe is full: the run waits
            last = queued;
        }
        ::kill(pid, SIGINT);
    };
    ProgramResult r = RunIn(site, run);

    EXPECT_EQ(r.exitStatus, 130);
    EXPECT_EQ(r.out.find("Finished!"), std::string::npos);
    EXPECT_EQ(r.out.find("Error"), std::string::npos);
    int shown = 0;   // complete progress lines
    for (std::size_t at = 0; (at = r.out.find(" \n", at)) != std::string::npos; at += 2) ++shown;
    ASSERT_GT(shown, 0);
    ASSERT_LT(shown, CdCount);
    EXPECT_TRUE(site.List("LISTS").empty());   // none before, none of the run's own after
    EXPECT_EQ(r.err, "romlist: interrupted by Ctrl+C at CD " + std::to_string(shown + 1) + " of " +
                         std::to_string(CdCount) + ", before the lists were put in place\nromlist: no list was changed\n");
}

// A site written on DOS, copied to a file system that spells names in UTF-8:
// romlist.cfg names MÜSIK with the byte 9Ah, the host with C3 9C.
TEST(Run, ADosSiteOnUtf8NamesRunsUnchanged) {
    TestSite site;
    site.WriteConfig("M\x9aSIK", "M\x9aSIK\\\x8e\x84 \xb3 LISTS", "2");
    site.WriteDatabase({2, 0, 2, 1}, "M\u00dcSIK");
    site.WriteFile("M\u00dcSIK/\u00e4\u00c4 \u2502 lists/CD2.LST", "old\r\n");

    const ProgramResult r = RunIn(site);
    EXPECT_EQ(r.exitStatus, 0) << r.out << r.err;
    EXPECT_EQ(site.List("M\u00dcSIK/\u00e4\u00c4 \u2502 lists"), (std::vector<std::string>{"cd1.lst", "cd2.lst"}));
    EXPECT_EQ(site.ReadFile("M\u00dcSIK/\u00e4\u00c4 \u2502 lists/cd2.lst"), "1\r\n3\r\n");
}

TEST(Run, TheExplanationShowsNamesAsTheirCodePage437Characters) {
    TestSite site;
    site.WriteConfig("BASE", "M\x9aSIK\x01\xb3", "1");
    site.WriteDatabase({1});
    ProgramResult r = RunIn(site);
    EXPECT_EQ(r.exitStatus, 76);
    EXPECT_EQ(r.err, "romlist: error 76: path not found: M\u00dcSIK\u263a\u2502\\cd1.lst\nromlist: no list was changed\n");
}

// A drive's message names the cure: the variable a drive lacks and what it
// must hold, or the directory a variable names that is not there.
TEST(Run, DriveMessagesNameTheirCure) {
    struct Case {
        const char* what;
        const char* driveRoot;   // DOS_DRIVE_Q below the site; nullptr: unset
        int error;
        std::string cure;        // after the name, "" for none
    };
    TestSite site;   // holds BASE\MWORK but no FAREA.DAT under Q:
    site.WriteFile("AFILE", "");
    site.MakeDir("EMPTY");
    const std::string root = site.Root().string();
    const Case cases[] = {
        {"no variable", nullptr, 68, " (set DOS_DRIVE_Q to the host directory that holds drive Q:, e.g. DOS_DRIVE_Q=/srv/bbs)"},
        {"a missing directory", "GONE", 76, " (DOS_DRIVE_Q is set to " + root + "/GONE, which is not a directory here)"},
        {"a file", "AFILE", 76, " (DOS_DRIVE_Q is set to " + root + "/AFILE, which is not a directory here)"},
        {"a directory without MWORK", "EMPTY", 76, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        site.WriteConfig("Q:\\BASE", "LISTS", "1");
        site.WriteFile("LISTS/cd1.lst", "old\r\n");
        ProgramRun run;
        if (c.driveRoot != nullptr) run.environment = {{"DOS_DRIVE_Q", root + "/" + c.driveRoot}};
        const ProgramResult r = RunIn(site, run);
        EXPECT_EQ(r.exitStatus, c.error);
        EXPECT_EQ(r.err, "romlist: error " + std::to_string(c.error) + ": " +
                             (c.error == 68 ? "drive not available" : "path not found") +
                             ": Q:\\BASE\\MWORK\\FAREA.DAT" + c.cure + "\n");
    }
}

}  // namespace
