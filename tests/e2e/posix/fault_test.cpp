// Faults a site can throw at the built program: refused files and names that
// are not files, a full disk, the break request, SIGTERM and a kill at many
// points of a long run, a rename refused at the end, a reader of the lists
// throughout, a second process writing FAREA.DAT throughout, and hostile
// configuration. Each case checks the report, the exit status, the lists left
// behind (a run that does not finish leaves every old list as it was, mode
// and times too, and nothing of its own) and that FAREA.DAT is unchanged.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/held_lock.h"
#include "support/run_program.h"
#include "support/site_fixture.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* DatabasePath = "BASE/MWORK/FAREA.DAT";
const std::string OldList = "old\r\n";
const std::string KeptFile = "keep\r\n";

// A list directory as a map from file name to its bytes; a directory shows
// as "<directory>", anything else that is not a regular file as "<other>".
using Lists = std::map<std::string, std::string>;

Lists ListsIn(const TestSite& site, const std::string& dir) {
    Lists lists;
    std::error_code error;
    if (!fs::is_directory(site.Path(dir), error)) return lists;
    for (const std::string& name : site.List(dir)) {
        const fs::path path = site.Path(dir) / name;
        if (fs::is_directory(fs::symlink_status(path))) lists[name] = "<directory>";
        else if (fs::is_regular_file(fs::symlink_status(path))) lists[name] = site.ReadFile(dir + "/" + name);
        else lists[name] = "<other>";
    }
    return lists;
}

// The bytes of the list of `cd` for a database with these CD numbers.
std::string ListBytes(const std::vector<std::int16_t>& cds, int cd) {
    std::string bytes;
    for (std::size_t i = 0; i < cds.size(); ++i)
        if (cds[i] == cd) bytes += std::to_string(i + 1) + "\r\n";
    return bytes;
}

// The lists a run leaves for CDs 1..upTo, plus `others`.
Lists NewLists(const std::vector<std::int16_t>& cds, int upTo, Lists others = {}) {
    for (int cd = 1; cd <= upTo; ++cd) {
        std::string bytes = ListBytes(cds, cd);
        if (!bytes.empty()) others["cd" + std::to_string(cd) + ".lst"] = bytes;
    }
    return others;
}

// What a path looks like from outside: whether it is there, what it is, its
// bytes and modification time.
struct Fingerprint {
    bool exists = false;
    mode_t type = 0;
    mode_t permissions = 0;
    std::string bytes;
    std::int64_t mtimeSeconds = 0;
    long mtimeNanoseconds = 0;
    bool operator==(const Fingerprint&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Fingerprint& f) {
    return out << (f.exists ? "" : "missing ") << "type " << std::oct << f.type << " mode " << f.permissions << std::dec
               << ", " << f.bytes.size()
               << " bytes, mtime " << f.mtimeSeconds << "." << f.mtimeNanoseconds;
}

Fingerprint FingerprintOf(const TestSite& site, const std::string& relative) {
    Fingerprint f;
    struct stat st;
    if (::lstat(site.Path(relative).c_str(), &st) != 0) return f;
    f.exists = true;
    f.type = st.st_mode & S_IFMT;
    f.permissions = st.st_mode & 07777;
    f.mtimeSeconds = st.st_mtim.tv_sec;
    f.mtimeNanoseconds = st.st_mtim.tv_nsec;
    if (S_ISREG(st.st_mode)) f.bytes = site.ReadFile(relative);
    return f;
}

// Sets the modification time far back, so that any write by the run shows
// however coarse the file system's clock is.
void Age(const TestSite& site, const std::string& relative) {
    const timespec times[2] = {{978307200, 0}, {978307200, 0}};
    ::utimensat(AT_FDCWD, site.Path(relative).c_str(), times, AT_SYMLINK_NOFOLLOW);
}

// Every entry of a directory as seen from outside, by name.
using DirectoryPrint = std::map<std::string, Fingerprint>;

DirectoryPrint PrintOf(const TestSite& site, const std::string& dir) {
    DirectoryPrint print;
    std::error_code error;
    if (!fs::is_directory(site.Path(dir), error)) return print;
    for (const std::string& name : site.List(dir)) print[name] = FingerprintOf(site, dir + "/" + name);
    return print;
}

// Every entry of `dir` aged, so that the print shows a list rewritten.
void AgeAll(const TestSite& site, const std::string& dir) {
    for (const std::string& name : site.List(dir)) Age(site, dir + "/" + name);
}

// What a run that stops before it finishes says last on standard error.
const std::string NoListChanged = "romlist: no list was changed\n";

::testing::AssertionResult EndsSayingNoListChanged(const std::string& err) {
    if (err.size() >= NoListChanged.size() && err.compare(err.size() - NoListChanged.size(), NoListChanged.size(), NoListChanged) == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "standard error does not end saying no list was changed:\n" << err;
}

// A run that hangs is ended by SIGALRM after this long (an alarm survives
// the exec), so that it fails the test instead of holding the suite.
constexpr unsigned HangSeconds = 60;

ProgramResult RunIn(const TestSite& site, ProgramRun run = {}) {
    run.directory = site.Root().string();
    run.inChild = [then = run.inChild] {
        if (then) then();
        ::alarm(HangSeconds);
    };
    return RunRomlist(run);
}

// The process ended by itself and no sanitizer spoke.
::testing::AssertionResult EndedByItself(const ProgramResult& r) {
    if (r.signal == SIGALRM) return ::testing::AssertionFailure() << "hung: ended after " << HangSeconds << " s";
    if (r.signal != 0) return ::testing::AssertionFailure() << "ended by signal " << r.signal << "\n" << r.err;
    if (r.err.find("Sanitizer") != std::string::npos || r.err.find("runtime error") != std::string::npos)
        return ::testing::AssertionFailure() << "sanitizer report:\n" << r.err;
    return ::testing::AssertionSuccess();
}

std::string ProgressLines(int shown) {
    std::string out;
    for (int cd = 1; cd <= shown; ++cd) out += "Processing Offline CD # " + std::to_string(cd) + " \n";
    return out;
}

// Exit status `error`, console output the progress lines of CDs 1..shown,
// an empty line end and the report with a code position inside the store or
// outside it, and the error in words on standard error.
::testing::AssertionResult ReportsAfter(const ProgramResult& r, int error, int shown, bool inStore) {
    if (r.exitStatus != error) return ::testing::AssertionFailure() << "exit status " << r.exitStatus << "\n" << r.out << r.err;
    std::smatch m;
    const std::regex report(ProgressLines(shown) + "\nError " + std::to_string(error) + " at pgm-ctr: ([1-9][0-9]*)\n");
    if (!std::regex_match(r.out, m, report))
        return ::testing::AssertionFailure() << "no report of error " << error << " after " << shown
                                             << " progress lines in:\n" << r.out;
    if ((std::stoul(m[1]) >= 65536) != inStore)
        return ::testing::AssertionFailure() << "code position " << m[1] << (inStore ? " not" : "") << " in the store";
    if (r.err.find("romlist: error " + std::to_string(error) + ": ") != 0)
        return ::testing::AssertionFailure() << "no message in words: " << r.err;
    return ::testing::AssertionSuccess();
}

// A run of the standard site that ended by itself: the output of a normal
// run of its three CDs for status 0, else the report of `exitStatus` after
// `shown` progress lines.
void ExpectEndOfStandardRun(const ProgramResult& r, int exitStatus, int shown, bool inStore) {
    EXPECT_TRUE(EndedByItself(r));
    if (exitStatus == 0) {
        EXPECT_EQ(r.exitStatus, 0) << r.out << r.err;
        EXPECT_EQ(r.out, NormalRunOutput(3));
    } else {
        EXPECT_TRUE(ReportsAfter(r, exitStatus, shown, inStore));
    }
}

// The site most cases start from: three CDs, each with records, records on no
// CD, and lists of an earlier run beside a file the purge keeps.
const std::vector<std::int16_t> StandardCds = {1, 2, 3, 2, 0, 3, 1, 7, 2, -1};

void MakeStandardSite(const TestSite& site) {
    site.WriteConfig("BASE", "LISTS", "3");
    site.WriteDatabase(StandardCds);
    for (const char* name : {"cd1.lst", "cd2.lst", "cd12.lst", "CD4.LST"}) site.WriteFile(std::string("LISTS/") + name, OldList);
    site.WriteFile("LISTS/cd0.lst", KeptFile);
    AgeAll(site, "LISTS");
    Age(site, DatabasePath);
}

Lists UntouchedLists() {
    return {{"cd1.lst", OldList}, {"cd2.lst", OldList}, {"cd12.lst", OldList}, {"CD4.LST", OldList}, {"cd0.lst", KeptFile}};
}

Lists Purged(Lists lists = {}) {
    lists["cd0.lst"] = KeptFile;
    return lists;
}

// Files, directories and rights that are not what the run expects.
TEST(Faults, RefusedAndOddFilesEndWithTheirReport) {
    struct Case {
        const char* what;
        std::function<void(const TestSite&)> arrange;   // on the standard site
        bool unprivileged;                               // run as user 65534
        int exitStatus;                                  // the error number after a report
        int shown;                                       // progress lines before the report
        bool inStore;                                    // the failing call is in the store
        std::optional<Lists> lists;                      // LISTS after a run that finishes; one that
                                                         // stops leaves it as it was
        std::vector<std::pair<std::string, std::string>> environment = {};
    };
    const Case cases[] = {
        {"list directory not writable",
         [](const TestSite& s) {
             Remove(s, "LISTS/cd1.lst");
             Remove(s, "LISTS/cd2.lst");
             Chmod(s, "LISTS", 0555);
         },
         true, 75, 1, false, std::nullopt},
        {"list directory not writable, its old lists are: no new list can be written beside them",
         [](const TestSite& s) { Chmod(s, "LISTS", 0555); }, true, 75, 1, false, std::nullopt},
        {"a link at a list name that the purge cannot remove is refused, its target untouched",
         [](const TestSite& s) {
             Remove(s, "LISTS/cd2.lst");
             fs::create_symlink("cd0.lst", s.Path("LISTS/cd2.lst"));
             Chmod(s, "LISTS", 0555);
         },
         true, 75, 1, false, std::nullopt},
        {"read-only old list survives the purge and is refused",
         [](const TestSite& s) { Chmod(s, "LISTS/cd2.lst", 0444); }, true, 75, 2, false, std::nullopt},
        {"read-only FAREA.DAT in a read-only directory opens for reading",
         [](const TestSite& s) {
             Chmod(s, DatabasePath, 0444);
             Chmod(s, "BASE/MWORK", 0555);
         },
         true, 0, 3, false, Purged(NewLists(StandardCds, 3))},
        {"FAREA.DAT missing: nothing is created, whether MWORK may be written or not",
         [](const TestSite& s) {
             Remove(s, DatabasePath);
             Chmod(s, "BASE/MWORK", 0555);
         },
         true, 53, 0, true, std::nullopt},
        {"FAREA.DAT unreadable", [](const TestSite& s) { Chmod(s, DatabasePath, 0000); }, true, 75, 0, true, std::nullopt},
        {"FAREA.DAT write-only", [](const TestSite& s) { Chmod(s, DatabasePath, 0200); }, true, 75, 0, true, std::nullopt},
        {"FAREA.DAT is a directory",
         [](const TestSite& s) {
             Remove(s, DatabasePath);
             s.MakeDir(DatabasePath);
         },
         false, 75, 0, true, std::nullopt},
        {"MWORK missing", [](const TestSite& s) { Remove(s, "BASE/MWORK"); }, false, 76, 0, true, std::nullopt},
        {"MWORK is a file",
         [](const TestSite& s) {
             Remove(s, "BASE/MWORK");
             s.WriteFile("BASE/MWORK", "");
         },
         false, 76, 0, true, std::nullopt},
        {"romlist.cfg is a directory",
         [](const TestSite& s) {
             Remove(s, "romlist.cfg");
             s.MakeDir("romlist.cfg");
         },
         false, 75, 0, false, std::nullopt},
        {"romlist.cfg unreadable", [](const TestSite& s) { Chmod(s, "romlist.cfg", 0000); }, true, 75, 0, false,
         std::nullopt},
        {"romlist.cfg is a FIFO nobody writes",
         [](const TestSite& s) {
             Remove(s, "romlist.cfg");
             ASSERT_EQ(::mkfifo(s.Path("romlist.cfg").c_str(), 0644), 0);
         },
         false, 62, 0, false, std::nullopt},
        {"romlist.cfg is endless (/dev/zero)",
         [](const TestSite& s) {
             Remove(s, "romlist.cfg");
             fs::create_symlink("/dev/zero", s.Path("romlist.cfg"));
         },
         false, 15, 0, false, std::nullopt},
        {"FAREA.DAT is a FIFO: no records",
         [](const TestSite& s) {
             Remove(s, DatabasePath);
             ASSERT_EQ(::mkfifo(s.Path(DatabasePath).c_str(), 0644), 0);
             Age(s, DatabasePath);
         },
         false, 0, 3, false, Purged()},
        {"a list name is a directory",
         [](const TestSite& s) {
             Remove(s, "LISTS/cd2.lst");
             s.MakeDir("LISTS/cd2.lst");
         },
         false, 75, 2, false, std::nullopt},
        {"a list name is a FIFO nobody reads",
         [](const TestSite& s) {
             Remove(s, "LISTS/cd2.lst");
             ASSERT_EQ(::mkfifo(s.Path("LISTS/cd2.lst").c_str(), 0644), 0);
         },
         false, 68, 2, false, std::nullopt},
        {"list directory on a drive without DOS_DRIVE_",
         [](const TestSite& s) { s.WriteConfig("BASE", "Q:\\LISTS", "3"); }, false, 68, 1, false, std::nullopt,
         {{"DOS_DRIVE_Q", ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestSite site;
        MakeStandardSite(site);
        c.arrange(site);
        if (c.unprivileged) site.GiveToUnprivileged();
        const Fingerprint database = FingerprintOf(site, DatabasePath);
        const DirectoryPrint before = PrintOf(site, "LISTS");

        ProgramRun run;
        run.unprivileged = c.unprivileged;
        run.environment = c.environment;
        const ProgramResult r = RunIn(site, run);

        ExpectEndOfStandardRun(r, c.exitStatus, c.shown, c.inStore);
        if (c.lists) {
            EXPECT_EQ(ListsIn(site, "LISTS"), *c.lists);
        } else {
            EXPECT_EQ(PrintOf(site, "LISTS"), before);
        }
        // Once the lists were begun, a stop says that none changed.
        if (c.exitStatus != 0 && c.shown > 0) {
            EXPECT_TRUE(EndsSayingNoListChanged(r.err));
        }
        EXPECT_EQ(FingerprintOf(site, DatabasePath), database);
    }
}

// A file-size limit stands for a full disk or a quota: at whatever size the
// write fails, the run stops with 61 at that CD, and every old list is as it
// was, with nothing of the run's own left.
TEST(Faults, DiskFullWhileAListIsWrittenLeavesTheOldListsAsTheyWere) {
    // CD 1 a short list, CD 2 a long one that meets the limit, CD 3 after it.
    std::vector<std::int16_t> cds;
    for (int i = 1; i <= 2010; ++i) cds.push_back(static_cast<std::int16_t>(i <= 3 ? 1 : i <= 2003 ? 2 : 3));
    const std::string second = ListBytes(cds, 2);
    const std::size_t boundary = second.find("1000\r\n");   // the start of a line
    ASSERT_NE(boundary, std::string::npos);

    struct Case {
        const char* what;
        long limit;
        int failingCd;
    };
    const Case cases[] = {
        {"nothing may be written", 0, 1},
        {"the first digit fits", 1, 1},
        {"at a line end", static_cast<long>(boundary), 2},
        {"within the digits", static_cast<long>(boundary + 2), 2},
        {"between CR and LF", static_cast<long>(boundary + 5), 2},
        {"one byte short of the longest list", static_cast<long>(second.size() - 1), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestSite site;
        site.WriteConfig("BASE", "LISTS", "3");
        site.WriteDatabase(cds);
        for (const char* name : {"cd1.lst", "cd2.lst", "cd3.lst"}) site.WriteFile(std::string("LISTS/") + name, OldList);
        site.WriteFile("LISTS/cd0.lst", KeptFile);
        Chmod(site, "LISTS/cd3.lst", 0640);
        AgeAll(site, "LISTS");
        Age(site, DatabasePath);
        const Fingerprint database = FingerprintOf(site, DatabasePath);
        const DirectoryPrint before = PrintOf(site, "LISTS");

        ProgramRun run;
        run.fileSizeLimit = c.limit;
        const ProgramResult r = RunIn(site, run);

        EXPECT_TRUE(EndedByItself(r));
        EXPECT_TRUE(ReportsAfter(r, 61, c.failingCd, false));
        EXPECT_TRUE(EndsSayingNoListChanged(r.err));
        EXPECT_EQ(PrintOf(site, "LISTS"), before);
        EXPECT_EQ(FingerprintOf(site, DatabasePath), database);
    }
}

// A site for the runs that are interrupted: `cdCount` CDs, records spread over
// them with some CDs empty, and many lists of an earlier run.
struct LongRun {
    int cdCount;
    std::vector<std::int16_t> cds;
    int oldLists;

    void MakeSite(const TestSite& site) const {
        site.WriteConfig("BASE", "LISTS", std::to_string(cdCount));
        site.WriteDatabase(cds);
        Age(site, DatabasePath);
        ResetLists(site);
    }
    // The list directory as an earlier run left it.
    void ResetLists(const TestSite& site) const {
        Remove(site, "LISTS");
        site.MakeDir("LISTS");
        for (int i = 0; i < oldLists; ++i) site.WriteFile("LISTS/cd" + std::to_string(i % 9 + 1) + "_" + std::to_string(i) + ".lst", OldList);
        for (int cd = 1; cd <= 40; ++cd) site.WriteFile("LISTS/cd" + std::to_string(cd) + ".lst", OldList);
        site.WriteFile("LISTS/cd0.lst", KeptFile);
        AgeAll(site, "LISTS");
    }
};

LongRun MakeLongRun(int cdCount, int records, int oldLists) {
    LongRun run{cdCount, {}, oldLists};
    for (int i = 1; i <= records; ++i)
        run.cds.push_back(static_cast<std::int16_t>(i % 4 == 0 ? 0 : (i * 37) % (cdCount + cdCount / 10) + 1));
    return run;
}

// Checks a run that a break request may have ended and returns the number of
// CDs whose progress line it showed (-1 when SIGINT came before the program
// took it: it must then have done nothing at all). A run that ended by the
// break shows progress lines 1..k and leaves the list directory as it was
// (`before`), saying so; one that finished first is whole, and one whose
// break came while its lists were put in place ends after that, its lists
// whole, before "Finished!".
int CheckBreakOutcome(const ProgramResult& r, const std::string& out, const TestSite& site, const LongRun& run,
                      const DirectoryPrint& before) {
    const std::string normal = NormalRunOutput(run.cdCount);
    if (r.signal == SIGINT) {
        EXPECT_EQ(out, "");
        EXPECT_EQ(PrintOf(site, "LISTS"), before);
        return -1;
    }
    EXPECT_TRUE(EndedByItself(r));
    if (r.exitStatus == 0) {
        EXPECT_EQ(out, normal);
        EXPECT_EQ(ListsIn(site, "LISTS"), Purged(NewLists(run.cds, run.cdCount)));
        return run.cdCount;
    }
    EXPECT_EQ(r.exitStatus, 130) << r.err;
    // A break at Finished!: every list is in place.
    if (out.starts_with(ProgressLines(run.cdCount))) {
        EXPECT_EQ(out.find("Finished!"), std::string::npos);
        EXPECT_EQ(r.err, "romlist: interrupted by Ctrl+C after the last CD: every list was written and put in place\n");
        EXPECT_EQ(ListsIn(site, "LISTS"), Purged(NewLists(run.cds, run.cdCount)));
        return run.cdCount;
    }
    // A cut progress line is ended by the line end of the end of the process.
    std::string shownText = out;
    if (!shownText.empty() && shownText.back() == '\n' && normal.compare(0, shownText.size(), shownText) != 0)
        shownText.pop_back();
    EXPECT_EQ(normal.compare(0, shownText.size(), shownText), 0) << "not the beginning of a normal run: " << out.substr(0, 200);
    EXPECT_EQ(out.find("Finished!"), std::string::npos);
    int shown = 0;
    for (std::size_t at = 0; (at = out.find(" \n", at)) != std::string::npos; at += 2) ++shown;
    EXPECT_EQ(PrintOf(site, "LISTS"), before);
    // The words name the CD the break came at, then that no list changed.
    EXPECT_EQ(r.err, "romlist: interrupted by Ctrl+C at CD " + std::to_string(shown + 1) + " of " +
                         std::to_string(run.cdCount) + ", before the lists were put in place\n" + NoListChanged);
    return shown;
}

// Waits until the run writing to `outFd` is held by it: the pipe non-empty
// and staying as it is. False when that does not happen in 20 s.
bool HeldByItsOutput(int outFd) {
    int last = -1, steady = 0;
    for (int waited = 0; waited < 20000 && steady < 5; waited += 20) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        int queued = 0;
        ::ioctl(outFd, FIONREAD, &queued);
        steady = (queued > 0 && queued == last) ? steady + 1 : 0;
        last = queued;
    }
    return steady >= 5;
}

// The break request while an unread pipe holds the run, at points from the
// first progress line to the last.
TEST(Faults, BreakRequestHeldAtManyPointsLeavesTheListsAsTheyWere) {
    const LongRun run = MakeLongRun(9999, 10000, 20);
    TestSite site;
    run.MakeSite(site);
    const Fingerprint database = FingerprintOf(site, DatabasePath);
    const std::size_t total = NormalRunOutput(run.cdCount).size();
    constexpr std::size_t PipeSize = 4096;

    struct Point {
        std::size_t read;    // bytes taken from the pipe before it is left full
        bool midRun;         // the break must land between the first and last CD
    };
    const Point points[] = {{0, true}, {30000, true}, {150000, true}, {total - PipeSize - 40, false},
                            {total - PipeSize - 11, false}, {total - PipeSize - 1, false}};
    for (const Point& point : points) {
        SCOPED_TRACE("after " + std::to_string(point.read) + " bytes");
        run.ResetLists(site);
        const DirectoryPrint before = PrintOf(site, "LISTS");
        std::string head;
        ProgramRun program;
        program.inChild = [] { ::fcntl(STDOUT_FILENO, F_SETPIPE_SZ, static_cast<int>(PipeSize)); };
        program.whileRunning = [&](int pid, int outFd, int) {
            char buffer[65536];
            while (head.size() < point.read) {
                const ssize_t n = ::read(outFd, buffer, std::min(sizeof buffer, point.read - head.size()));
                if (n <= 0) break;
                head.append(buffer, static_cast<std::size_t>(n));
            }
            HeldByItsOutput(outFd);
            ::kill(pid, SIGINT);
        };
        const ProgramResult r = RunIn(site, program);
        const std::string out = head + r.out;

        const int shown = CheckBreakOutcome(r, out, site, run, before);
        if (point.midRun) {
            EXPECT_EQ(r.exitStatus, 130);
            EXPECT_GE(out.size(), point.read);
            EXPECT_LE(out.size(), point.read + 2 * PipeSize);
            EXPECT_GT(shown, 0);
            EXPECT_LT(shown, run.cdCount);
        }
        EXPECT_EQ(FingerprintOf(site, DatabasePath), database);
    }
}

// How long a normal run of this site takes, for spreading signals over it.
std::chrono::microseconds TimeOfNormalRun(const TestSite& site, const LongRun& run) {
    run.ResetLists(site);
    const auto start = std::chrono::steady_clock::now();
    const ProgramResult r = RunIn(site);
    const auto took = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
    EXPECT_EQ(r.exitStatus, 0);
    return took;
}

// The signals of a sweep are spread over the time of one normal run. When
// the runs go slower or faster than that one did (under an emulator, on a
// loaded machine), a sweep may miss the CDs; then it is done again, timed
// afresh, up to this many times.
constexpr int Sweeps = 3;

ProgramRun SignalAfter(std::chrono::microseconds delay, int signalNumber) {
    ProgramRun program;
    program.whileRunning = [delay, signalNumber](int pid, int, int) {
        std::this_thread::sleep_for(delay);
        ::kill(pid, signalNumber);
    };
    return program;
}

// The break request at moments spread over a whole run, the start-up, the
// purge and the read of the database included.
TEST(Faults, BreakRequestAtAnyMomentLeavesTheListsAsTheyWere) {
    const LongRun run = MakeLongRun(400, 12000, 600);
    TestSite site;
    run.MakeSite(site);
    const Fingerprint database = FingerprintOf(site, DatabasePath);
    constexpr int Points = 16;
    int midRun = 0;
    for (int sweep = 0; sweep < Sweeps && midRun == 0; ++sweep) {
        const auto took = TimeOfNormalRun(site, run);
        for (int i = 0; i < Points; ++i) {
            const auto delay = took * i / Points;
            SCOPED_TRACE("SIGINT after " + std::to_string(delay.count()) + " us of " + std::to_string(took.count()));
            run.ResetLists(site);
            const DirectoryPrint before = PrintOf(site, "LISTS");
            const ProgramResult r = RunIn(site, SignalAfter(delay, SIGINT));
            const int shown = CheckBreakOutcome(r, r.out, site, run, before);
            if (shown > 0 && shown < run.cdCount) ++midRun;
            EXPECT_EQ(FingerprintOf(site, DatabasePath), database);
        }
    }
    EXPECT_GT(midRun, 0) << "no break landed between two CDs";
}

// Waits until the process has ended (and stays to be reaped), or 10 s pass.
void AwaitEnd(int pid) {
    for (int waited = 0; waited < 10000; waited += 10) {
        siginfo_t ended{};
        if (::waitid(P_PID, static_cast<id_t>(pid), &ended, WEXITED | WNOHANG | WNOWAIT) != 0 || ended.si_pid != 0)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// SIGTERM and SIGHUP end the run at its next progress line as a break does,
// leaving the list directory as it was and saying so, and then by the signal
// itself; even while an unread pipe holds the run, which does not wait for
// its reader then. One that lands once the lists are put in place ends
// with them all new, and one that lands before the run took the signal
// touches nothing.
TEST(Faults, SigtermAndSighupLeaveTheListsAsTheyWere) {
    const LongRun run = MakeLongRun(400, 12000, 600);
    TestSite site;
    run.MakeSite(site);
    const Fingerprint database = FingerprintOf(site, DatabasePath);
    for (const int signalNumber : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(signalNumber));
        // Held by an unread pipe.
        {
            run.ResetLists(site);
            const DirectoryPrint before = PrintOf(site, "LISTS");
            bool held = false, endedUnread = false;
            ProgramRun program;
            program.inChild = [] { ::fcntl(STDOUT_FILENO, F_SETPIPE_SZ, 4096); };
            program.whileRunning = [&](int pid, int outFd, int) {
                held = HeldByItsOutput(outFd);
                ::kill(pid, signalNumber);
                AwaitEnd(pid);
                siginfo_t ended{};
                endedUnread = ::waitid(P_PID, static_cast<id_t>(pid), &ended, WEXITED | WNOHANG | WNOWAIT) == 0 &&
                              ended.si_pid != 0;
            };
            const ProgramResult r = RunIn(site, program);
            ASSERT_TRUE(held) << "the run was not held";
            EXPECT_TRUE(endedUnread) << "the run waited for its reader";
            EXPECT_EQ(r.signal, signalNumber) << r.exitStatus << " " << r.err;
            EXPECT_EQ(r.err, NoListChanged);
            EXPECT_EQ(PrintOf(site, "LISTS"), before);
        }
        // At moments spread over a run.
        int midRun = 0;
        for (int sweep = 0; sweep < Sweeps && midRun == 0; ++sweep) {
            const auto took = TimeOfNormalRun(site, run);
            constexpr int Points = 10;
            for (int i = 0; i < Points; ++i) {
                const auto delay = took * i / Points;
                SCOPED_TRACE("after " + std::to_string(delay.count()) + " us of " + std::to_string(took.count()));
                run.ResetLists(site);
                const DirectoryPrint before = PrintOf(site, "LISTS");
                const ProgramResult r = RunIn(site, SignalAfter(delay, signalNumber));
                if (r.signal == 0) {
                    EXPECT_EQ(r.exitStatus, 0) << r.err;   // it finished first
                    EXPECT_EQ(ListsIn(site, "LISTS"), Purged(NewLists(run.cds, run.cdCount)));
                    continue;
                }
                EXPECT_EQ(r.signal, signalNumber);
                if (r.err.empty() && r.out.starts_with(ProgressLines(run.cdCount))) {
                    EXPECT_EQ(ListsIn(site, "LISTS"), Purged(NewLists(run.cds, run.cdCount)));   // in place
                    continue;
                }
                EXPECT_EQ(PrintOf(site, "LISTS"), before);
                if (r.out.find("Processing") != std::string::npos) {
                    EXPECT_EQ(r.err, NoListChanged);
                    ++midRun;
                }
            }
        }
        EXPECT_GT(midRun, 0) << "no signal landed between two CDs";
    }
    EXPECT_EQ(FingerprintOf(site, DatabasePath), database);
}

// SIGKILL at moments spread over a run: nothing is cleaned up, yet FAREA.DAT
// is unchanged, every list name holds its old list or its new one whole
// (new ones only once the run has come to its end), and nothing else is
// there but files of the run's own, which the next run removes first.
TEST(Faults, KilledMidRunLeavesEveryListOldOrNewAndTheNextRunClearsUp) {
    const LongRun run = MakeLongRun(400, 12000, 600);
    TestSite site;
    run.MakeSite(site);
    const Fingerprint database = FingerprintOf(site, DatabasePath);
    constexpr int Points = 20;
    int amidLists = 0;   // kills that found files of the run's own
    for (int sweep = 0; sweep < Sweeps && amidLists == 0; ++sweep) {
        const auto took = TimeOfNormalRun(site, run);
        for (int i = 0; i < Points; ++i) {
            const auto delay = took * i / Points;
            SCOPED_TRACE("SIGKILL after " + std::to_string(delay.count()) + " us of " + std::to_string(took.count()));
            run.ResetLists(site);
            const DirectoryPrint before = PrintOf(site, "LISTS");
            const ProgramResult r = RunIn(site, SignalAfter(delay, SIGKILL));
            EXPECT_TRUE(r.signal == SIGKILL || r.exitStatus == 0) << r.exitStatus << " " << r.err;

            int own = 0;
            for (const auto& [name, print] : PrintOf(site, "LISTS")) {
                SCOPED_TRACE(name);
                std::smatch m;
                if (std::regex_match(name, m, std::regex("cd([1-9][0-9]*)\\.ls~"))) {
                    // A list of the run's own, written as far as it got.
                    const std::string expected = ListBytes(run.cds, std::stoi(m[1]));
                    EXPECT_EQ(expected.compare(0, print.bytes.size(), print.bytes), 0) << "not a beginning of its list";
                    ++own;
                    continue;
                }
                if (before.contains(name) && print == before.at(name)) continue;   // as it was
                ASSERT_TRUE(std::regex_match(name, m, std::regex("cd([1-9][0-9]*)\\.lst"))) << "a stray file";
                EXPECT_EQ(print.bytes, ListBytes(run.cds, std::stoi(m[1]))) << "neither its old list nor its new one";
            }
            if (own > 0 && r.signal == SIGKILL) ++amidLists;
            EXPECT_EQ(FingerprintOf(site, DatabasePath), database);

            // The next run takes the leftovers away and leaves what a run leaves.
            const ProgramResult next = RunIn(site);
            EXPECT_EQ(next.exitStatus, 0) << next.err;
            EXPECT_EQ(next.err, "");
            EXPECT_EQ(ListsIn(site, "LISTS"), Purged(NewLists(run.cds, run.cdCount)));
        }
    }
    EXPECT_GT(amidLists, 0) << "no kill landed while the lists were written";
}

// Everything left on `fd`, to its end.
std::string ReadToEnd(int fd) {
    std::string text;
    char buffer[65536];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) != 0;) {
        if (n > 0) text.append(buffer, static_cast<std::size_t>(n));
        else if (errno != EINTR) break;
    }
    return text;
}

// A reader of the lists throughout a long run, as a BBS is: every list name,
// read again and again, holds its old list or its new one, whole, at every
// moment; never nothing, never a part.
TEST(Faults, AReaderThroughoutARunFindsEachListOldOrNewAndWhole) {
    constexpr int CdCount = 3000;
    std::vector<std::int16_t> cds;
    for (int i = 0; i < 4 * CdCount; ++i) cds.push_back(static_cast<std::int16_t>(i % CdCount + 1));   // all CDs
    TestSite site;
    site.WriteConfig("BASE", "LISTS", std::to_string(CdCount));
    site.WriteDatabase(cds);
    site.MakeDir("LISTS");
    for (int cd = 1; cd <= CdCount; ++cd) site.WriteFile("LISTS/cd" + std::to_string(cd) + ".lst", OldList);

    std::atomic<bool> running{true};
    std::atomic<int> passes{0}, seenNew{0}, seenOld{0};
    std::vector<std::string> faults;
    std::thread reader([&] {
        while (running) {
            for (int cd = 1; cd <= CdCount && faults.size() < 5; ++cd) {
                const std::string path = site.Path("LISTS/cd" + std::to_string(cd) + ".lst").string();
                const int fd = ::open(path.c_str(), O_RDONLY);
                if (fd < 0) {
                    faults.push_back("cd" + std::to_string(cd) + ".lst missing");
                    continue;
                }
                std::string bytes;
                char buffer[4096];
                for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) bytes.append(buffer, static_cast<std::size_t>(n));
                ::close(fd);
                if (bytes == OldList) ++seenOld;
                else if (bytes == ListBytes(cds, cd)) ++seenNew;
                else faults.push_back("cd" + std::to_string(cd) + ".lst holds " + std::to_string(bytes.size()) + " bytes");
            }
            ++passes;
        }
    });
    const ProgramResult r = RunIn(site);
    running = false;
    reader.join();
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(faults, std::vector<std::string>{});
    EXPECT_GT(passes.load(), 1);
    EXPECT_GT(seenOld.load(), 0) << "the reader never overlapped the run";
    EXPECT_EQ(ListsIn(site, "LISTS"), NewLists(cds, CdCount));
}

// A rename refused half way through the end of a run: an old list turned
// into a directory after its CD's turn, while an unread pipe holds the run.
// The refusal is reported with its number and name, the lists before it are
// new and every other one as it was, whole, and standard error says which
// CDs have new lists; nothing of the run's own is left.
TEST(Faults, ARenameRefusedAtTheEndLeavesEachListOldOrNewAndSaysWhich) {
    constexpr int CdCount = 9999;   // far more progress text than the pipe holds
    std::vector<std::int16_t> cds;
    for (int cd = 1; cd <= CdCount; ++cd) cds.push_back(static_cast<std::int16_t>(cd == 3 ? 0 : cd));   // CD 3 empty
    TestSite site;
    site.WriteConfig("BASE", "LISTS", std::to_string(CdCount));
    site.WriteDatabase(cds);
    site.MakeDir("LISTS");
    for (int cd = 1; cd <= 8; ++cd) site.WriteFile("LISTS/cd" + std::to_string(cd) + ".lst", OldList);
    AgeAll(site, "LISTS");

    bool held = false;
    std::string head;
    DirectoryPrint beforeTheEnd;
    ProgramRun program;
    program.inChild = [] { ::fcntl(STDOUT_FILENO, F_SETPIPE_SZ, 4096); };
    program.whileRunning = [&](int, int outFd, int) {
        held = HeldByItsOutput(outFd);
        Remove(site, "LISTS/cd7.lst");
        site.MakeDir("LISTS/cd7.lst");
        beforeTheEnd = PrintOf(site, "LISTS");
        std::erase_if(beforeTheEnd, [](const auto& entry) { return entry.first.ends_with(".ls~"); });   // the run's own
        head = ReadToEnd(outFd);
    };
    const ProgramResult r = RunIn(site, program);
    ASSERT_TRUE(held) << "the run was not held";

    EXPECT_EQ(r.exitStatus, 75);
    EXPECT_TRUE(std::regex_search(head + r.out, std::regex("# 9999 \n\nError 75 at pgm-ctr: [1-9][0-9]*\n$")))
        << (head + r.out).substr(head.size() + r.out.size() - 100);
    EXPECT_EQ(r.err, "romlist: error 75: access denied: LISTS\\cd7.lst\n"
                     "romlist: the lists of CDs 1, 2, 4 to 6 are new; every other list is as it was\n");
    DirectoryPrint after = PrintOf(site, "LISTS");
    for (const int cd : {1, 2, 4, 5, 6}) {
        const std::string name = "cd" + std::to_string(cd) + ".lst";
        EXPECT_EQ(after[name].bytes, ListBytes(cds, cd)) << name;
        after.erase(name);
        beforeTheEnd.erase(name);
    }
    EXPECT_EQ(after, beforeTheEnd);   // cd3.lst (an empty CD's, not purged), the directory, cd8.lst: as they were
}

// Reads `fd` until a line end or the end of the stream, or 10 s pass.
std::string ReadLine(int fd) {
    std::string text;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (text.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        pollfd ready{fd, POLLIN, 0};
        if (::poll(&ready, 1, 100) <= 0) continue;
        char buffer[256];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    return text;
}


// Two runs on one list directory: the first is held at a progress line by
// an unread pipe while the second starts. The second waits for the first
// to end, saying so, then makes its whole run: both end normally and the
// lists are those of the second run's snapshot, every one whole. A run that
// ends on an invalid configuration does not wait.
TEST(Faults, OverlappingRunsOnOneListDirectoryTakeTurns) {
    const LongRun first = MakeLongRun(9999, 10000, 20);
    TestSite site;
    first.MakeSite(site);
    std::vector<std::int16_t> later = first.cds;   // FAREA.DAT when the second run reads it
    for (std::int16_t& cd : later) cd = static_cast<std::int16_t>(cd % 9999 + 1);
    // Another site whose invalid configuration names the same list directory.
    TestSite invalidSite;
    std::string listsByRoot = site.Path("LISTS").string();
    std::replace(listsByRoot.begin(), listsByRoot.end(), '/', '\\');
    invalidSite.WriteConfig("BASE", listsByRoot, "0");

    bool held = false;
    std::string firstOut, waitingLine, secondErrBeforeTheEnd;
    ProgramResult invalid, second;
    ProgramRun program;
    program.inChild = [] { ::fcntl(STDOUT_FILENO, F_SETPIPE_SZ, 4096); };
    program.whileRunning = [&](int, int outFd, int) {
        held = HeldByItsOutput(outFd);
        invalid = RunIn(invalidSite);
        site.WriteDatabase(later);
        ProgramRun waits;
        waits.whileRunning = [&](int, int, int errFd) {
            waitingLine = ReadLine(errFd);   // while the first run is held
            firstOut = ReadToEnd(outFd);     // lets the first run end
        };
        second = RunIn(site, waits);
    };
    const ProgramResult r = RunIn(site, program);

    ASSERT_TRUE(held) << "the first run was not held";
    EXPECT_EQ(invalid.exitStatus, 1) << invalid.err;
    EXPECT_EQ(invalid.err.find("waiting"), std::string::npos) << invalid.err;
    EXPECT_TRUE(EndedByItself(r));
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_TRUE(firstOut + r.out == NormalRunOutput(first.cdCount)) << "not the output of a normal run";
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(EndedByItself(second));
    EXPECT_EQ(second.exitStatus, 0) << second.err;
    EXPECT_TRUE(second.out == NormalRunOutput(first.cdCount)) << "not the output of a normal run";
    EXPECT_EQ(waitingLine, "romlist: waiting for another run on the list directory LISTS to end\n");
    EXPECT_EQ(second.err, "");
    EXPECT_EQ(ListsIn(site, "LISTS"), Purged(NewLists(later, first.cdCount)));
}

// Ctrl+C while a run waits for another on its list directory ends it as a
// break request, having touched nothing; the first run ends as usual.
TEST(Faults, BreakRequestWhileWaitingForAnotherRunTouchesNothing) {
    const LongRun first = MakeLongRun(9999, 10000, 20);
    TestSite site;
    first.MakeSite(site);
    const Fingerprint database = FingerprintOf(site, DatabasePath);

    bool held = false;
    std::string firstOut, waitingLine;
    Lists whileHeld, afterTheBreak;
    ProgramResult second;
    ProgramRun program;
    program.inChild = [] { ::fcntl(STDOUT_FILENO, F_SETPIPE_SZ, 4096); };
    program.whileRunning = [&](int, int outFd, int) {
        held = HeldByItsOutput(outFd);
        ProgramRun waits;
        waits.whileRunning = [&](int pid, int, int errFd) {
            waitingLine = ReadLine(errFd);
            whileHeld = ListsIn(site, "LISTS");
            ::kill(pid, SIGINT);
            AwaitEnd(pid);
            afterTheBreak = ListsIn(site, "LISTS");
        };
        second = RunIn(site, waits);
        firstOut = ReadToEnd(outFd);
    };
    const ProgramResult r = RunIn(site, program);

    ASSERT_TRUE(held) << "the first run was not held";
    EXPECT_EQ(waitingLine, "romlist: waiting for another run on the list directory LISTS to end\n");
    EXPECT_TRUE(EndedByItself(second));
    EXPECT_EQ(second.exitStatus, 130);
    EXPECT_EQ(second.err, "romlist: interrupted by Ctrl+C before any list was written: no list was changed\n");
    EXPECT_EQ(second.out.size(), 0u);
    EXPECT_EQ(afterTheBreak, whileHeld);
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_TRUE(firstOut + r.out == NormalRunOutput(first.cdCount)) << "not the output of a normal run";
    EXPECT_EQ(ListsIn(site, "LISTS"), Purged(NewLists(first.cds, first.cdCount)));
    EXPECT_EQ(FingerprintOf(site, DatabasePath), database);
}

// The waiting line names the list directory as every message names a name:
// its bytes as their code page 437 glyphs in UTF-8, never raw.
TEST(Faults, TheWaitingLineShowsTheListDirectoryInCodePage437Glyphs) {
    TestSite site;
    const std::string listDir = "M\x9aSIK\x01";   // MÜSIK☺ in code page 437
    site.WriteConfigBytes("BASE\r\n" + listDir + "\r\n1\r\n");
    site.WriteDatabase({1});
    site.MakeDir(listDir);
    HeldDirectoryLock lock(site.Path(listDir).string());
    ASSERT_TRUE(lock.Held());

    std::string waitingLine;
    ProgramRun run;
    run.whileRunning = [&](int, int, int errFd) {
        waitingLine = ReadLine(errFd);
        lock.Release();
    };
    const ProgramResult r = RunIn(site, run);
    EXPECT_EQ(waitingLine, "romlist: waiting for another run on the list directory M\u00dcSIK\u263a to end\n");
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(r.out, NormalRunOutput(1));
    EXPECT_EQ(site.ReadFile(listDir + "/cd1.lst"), "1\r\n");
}

// The second process of the test below, stopped however the test ends.
struct WriterProcess {
    pid_t pid;
    ~WriterProcess() {
        if (pid <= 0) return;
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
};

// A second process rewrites CdNumber fields of FAREA.DAT throughout the run
// (and, in one mode, cuts the file and lets it grow again): every record is
// in at most one list, and each list ascends in whole lines.
TEST(Faults, SecondProcessWritingTheDatabaseNeverPutsARecordInTwoLists) {
    constexpr int Records = 8000;
    constexpr int CdCount = 50;
    constexpr int RunsPerMode = 4;
    for (bool resize : {false, true}) {
        SCOPED_TRACE(resize ? "rewriting CdNumber, cutting and growing the file" : "rewriting CdNumber");
        TestSite site;
        std::vector<std::int16_t> cds;
        for (int i = 0; i < Records; ++i) cds.push_back(static_cast<std::int16_t>(i % CdCount + 1));
        site.WriteConfig("BASE", "LISTS", std::to_string(CdCount));
        site.WriteDatabase(cds);
        site.MakeDir("LISTS");

        const std::string database = site.Path(DatabasePath).string();
        const WriterProcess writer{::fork()};
        ASSERT_GE(writer.pid, 0);
        if (writer.pid == 0) {
            const int fd = ::open(database.c_str(), O_RDWR);
            if (fd < 0) ::_exit(1);
            std::minstd_rand random(resize ? 7 : 3);
            for (unsigned long n = 0;; ++n) {
                const std::int16_t cd = static_cast<std::int16_t>(static_cast<int>(random() % (CdCount + 10)) - 5);
                const unsigned char bytes[2] = {static_cast<unsigned char>(cd & 0xFF), static_cast<unsigned char>((cd >> 8) & 0xFF)};
                const off_t record = static_cast<off_t>(random() % Records);
                (void)!::pwrite(fd, bytes, 2, record * 4096 + 1272);
                if (resize && n % 2000 == 0) (void)!::ftruncate(fd, static_cast<off_t>(random() % Records) * 4096);
                if (resize && n % 2000 == 1000) (void)!::ftruncate(fd, static_cast<off_t>(Records) * 4096);
            }
        }

        for (int i = 0; i < RunsPerMode; ++i) {
            SCOPED_TRACE("run " + std::to_string(i));
            Remove(site, "LISTS");
            site.MakeDir("LISTS");
            const ProgramResult r = RunIn(site);
            EXPECT_TRUE(EndedByItself(r));
            EXPECT_EQ(r.exitStatus, 0) << r.out << r.err;
            EXPECT_EQ(r.out, NormalRunOutput(CdCount));
            std::set<long> listed;
            for (const auto& [name, bytes] : ListsIn(site, "LISTS")) {
                SCOPED_TRACE(name);
                std::smatch m;
                ASSERT_TRUE(std::regex_match(name, m, std::regex("cd([1-9][0-9]*)\\.lst")));
                EXPECT_LE(std::stoi(m[1]), CdCount);
                ASSERT_TRUE(std::regex_match(bytes, std::regex("([1-9][0-9]*\r\n)+"))) << bytes.substr(0, 100);
                long previous = 0;
                for (std::size_t at = 0; at < bytes.size();) {
                    const std::size_t end = bytes.find("\r\n", at);
                    const long record = std::stol(bytes.substr(at, end - at));
                    EXPECT_GT(record, previous) << "not ascending";
                    EXPECT_LE(record, Records);
                    EXPECT_TRUE(listed.insert(record).second) << "record " << record << " in two lists";
                    previous = record;
                    at = end + 2;
                }
            }
            EXPECT_FALSE(listed.empty());
        }
        int status = 0;
        EXPECT_EQ(::waitpid(writer.pid, &status, WNOHANG), 0) << "the writer stopped early";
    }
}

// Hostile romlist.cfg: lines at and past the longest text, binary data, NUL
// and 1Ah bytes, and names full of shell syntax, which never reach a shell.
TEST(Faults, HostileConfigurationEndsWithTheRightReportAndRunsNothing) {
    std::string binary;
    std::mt19937 random(11);
    for (int i = 0; i < 1 << 20; ++i) binary += static_cast<char>(random() & 0xFF);
    const std::string shellDir = "OUT&touch HACKED;echo \"x'y\"|cat>HACKED";

    struct Case {
        const char* what;
        std::string config;
        std::function<void(const TestSite&)> arrange;
        int exitStatus;
        int shown;
        bool inStore;
        Lists lists;                       // in listDir afterwards
        std::string listDir = "LISTS";     // LISTS itself must then be untouched
        std::string database = DatabasePath;
    };
    const auto noArrangement = [](const TestSite&) {};
    const Case cases[] = {
        {"line 1 of 16366 bytes", std::string(16366, 'B') + "\r\nLISTS\r\n3\r\n", noArrangement, 15, 0, true, UntouchedLists()},
        {"line 1 of 16367 bytes", std::string(16367, 'B') + "\r\nLISTS\r\n3\r\n", noArrangement, 15, 0, false,
         UntouchedLists()},
        {"line 2 of 16366 bytes", "BASE\r\n" + std::string(16366, 'L') + "\r\n3\r\n", noArrangement, 15, 1, false,
         UntouchedLists()},
        {"line 2 of 16367 bytes", "BASE\r\n" + std::string(16367, 'L') + "\r\n3\r\n", noArrangement, 15, 0, false,
         UntouchedLists()},
        {"line 3 of 16366 bytes", "BASE\r\nLISTS\r\n" + std::string(16365, '0') + "3\r\n", noArrangement, 0, 3, false,
         Purged(NewLists(StandardCds, 3))},
        {"line 3 of 16367 bytes", "BASE\r\nLISTS\r\n" + std::string(16366, '0') + "3\r\n", noArrangement, 15, 0, false,
         UntouchedLists()},
        {"a list directory name of 300 bytes", "BASE\r\n" + std::string(300, 'L') + "\r\n3\r\n", noArrangement, 64, 1,
         false, UntouchedLists()},
        {"a megabyte of binary data after line 3", "BASE\r\nLISTS\r\n3\r\n" + binary, noArrangement, 0, 3, false,
         Purged(NewLists(StandardCds, 3))},
        {"NUL and 1Ah after the CD count", std::string("BASE\r\nLISTS\r\n3\0\x1a", 17) + binary, noArrangement, 0, 3,
         false, Purged(NewLists(StandardCds, 3))},
        {"1Ah before line 3", "BASE\r\nLISTS\r\n\x1a" "3\r\n", noArrangement, 62, 0, false, UntouchedLists()},
        {"NUL in the list directory", std::string("BASE\r\nLI\0STS\r\n3\r\n", 17), noArrangement, 64, 1, false,
         UntouchedLists()},
        {"NUL in the base directory", std::string("BA\0SE\r\nLISTS\r\n3\r\n", 17), noArrangement, 64, 0, true, UntouchedLists()},
        {"a list directory through ..", "BASE\r\nLISTS\\..\\OUT\r\n3\r\n",
         [](const TestSite& s) { s.MakeDir("OUT"); }, 0, 3, false, NewLists(StandardCds, 3), "OUT"},
        {"a list directory through a directory that does not exist and ..", "BASE\r\nNOPE\\..\\LISTS\r\n3\r\n",
         noArrangement, 0, 3, false, Purged(NewLists(StandardCds, 3))},
        {"shell syntax in the list directory", "BASE\r\n" + shellDir + "\r\n3\r\n",
         [shellDir](const TestSite& s) { s.MakeDir(shellDir); }, 0, 3, false, NewLists(StandardCds, 3), shellDir},
        {"command substitution in a missing list directory", "BASE\r\n$(touch HACKED)`touch HACKED`\r\n3\r\n",
         noArrangement, 76, 1, false, UntouchedLists()},
        {"shell syntax in the base directory", "B&A;S\"E'$(touch HACKED)\r\nLISTS\r\n3\r\n",
         [](const TestSite& s) { fs::rename(s.Path("BASE"), s.Path("B&A;S\"E'$(touch HACKED)")); }, 0, 3, false,
         Purged(NewLists(StandardCds, 3)), "LISTS", "B&A;S\"E'$(touch HACKED)/MWORK/FAREA.DAT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestSite site;
        MakeStandardSite(site);
        site.WriteConfigBytes(c.config);
        c.arrange(site);
        const Fingerprint database = FingerprintOf(site, c.database);
        ASSERT_TRUE(database.exists || c.exitStatus != 0);

        const ProgramResult r = RunIn(site);

        ExpectEndOfStandardRun(r, c.exitStatus, c.shown, c.inStore);
        EXPECT_EQ(ListsIn(site, c.listDir), c.lists);
        if (c.listDir != "LISTS") {
            EXPECT_EQ(ListsIn(site, "LISTS"), UntouchedLists());
        }
        EXPECT_EQ(FingerprintOf(site, c.database), database);
        for (const auto& entry : fs::recursive_directory_iterator(site.Root()))
            EXPECT_NE(entry.path().filename(), "HACKED") << entry.path();
    }
}

}  // namespace
