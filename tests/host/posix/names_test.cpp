// DOS names to host paths on POSIX: drives, letter case (the exact spelling
// winning), the held directories and their listings against changes behind
// the program's back, and listings by filter.
#include "host/names.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "catalogue/catalogue_run.h"
#include "dos/delete_files.h"
#include "dos/dos_names.h"
#include "dos/error_stop.h"
#include "dos/file_handles.h"
#include "host/error_numbers.h"
#include "host/names_testing.h"
#include "support/scratch_dir.h"
#include "support/site_fixture.h"
#include "support/unprivileged.h"

namespace {

// The host name of a DOS name, or its refusal.
HostName MappedName(std::string_view dosName) { return HostNameOfDos(dosName); }

std::string Upper(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

std::string Backslashed(std::string text) {
    for (char& c : text) {
        if (c == '/') c = '\\';
    }
    return text;
}

// A drive C at a scratch directory holding:
//   Site/readme.txt  Site/MiXeD  Site/Mixed  Site/mixed  Site/Lists/CD1.LST
//   Site/Deep/in  Site/DEEP/in
class HostNamesTest : public ::testing::Test {
protected:
    void SetUp() override {
        root.MakeDir("Site/Lists");
        root.WriteFile("Site/readme.txt", "r");
        root.WriteFile("Site/MiXeD", "1");
        root.WriteFile("Site/Mixed", "2");
        root.WriteFile("Site/mixed", "3");
        root.WriteFile("Site/Lists/CD1.LST", "l");
        root.MakeDir("Site/Deep");
        root.MakeDir("Site/DEEP");
        root.WriteFile("Site/Deep/in", "d");
        root.WriteFile("Site/DEEP/in", "D");
        ::setenv("DOS_DRIVE_C", root.path().c_str(), 1);
        ::setenv("DOS_DRIVE_A", root.Path("Site").c_str(), 1);
        ::unsetenv("DOS_DRIVE_Q");
        ::setenv("DOS_DRIVE_R", "", 1);
        char* cwd = ::getcwd(nullptr, 0);
        savedCwd = cwd;
        std::free(cwd);
    }
    void TearDown() override {
        EXPECT_EQ(::chdir(savedCwd.c_str()), 0);
        ::unsetenv("DOS_DRIVE_C");
        ::unsetenv("DOS_DRIVE_A");
        ::unsetenv("DOS_DRIVE_R");
    }

    // The mapped path with the drive root written as "<C>".
    std::string Mapped(std::string_view dosName) {
        HostName mapped = MappedName(dosName);
        if (mapped.error != 0) return "error " + std::to_string(mapped.error);
        std::string path = mapped.path;
        if (path.rfind(root.path(), 0) == 0) path = "<C>" + path.substr(root.path().size());
        return path;
    }

    ScratchDir root;
    std::string savedCwd;
};

TEST_F(HostNamesTest, DriveNamesResolveEachComponentWhateverItsCase) {
    struct Case {
        std::string dosName;
        std::string expected;
    };
    const Case cases[] = {
        {"C:\\SITE\\LISTS\\cd1.lst", "<C>/Site/Lists/CD1.LST"},
        {"c:/site/lists/CD1.lst", "<C>/Site/Lists/CD1.LST"},        // lower-case drive, "/" separators
        {"a:\\LISTS\\cd1.lst", "<C>/Site/Lists/CD1.LST"},          // a: is drive A, at <C>/Site
        {"C:\\Site/LISTS\\Cd1.Lst", "<C>/Site/Lists/CD1.LST"},      // both separators mixed
        {"C:SITE\\README.TXT", "<C>/Site/readme.txt"},              // no separator after the colon
        {"C:\\\\SITE\\\\LISTS\\\\cd1.lst", "<C>/Site/Lists/CD1.LST"},   // doubled separators
        {"C:\\SITE\\LISTS\\", "<C>/Site/Lists"},
        {"C:", "<C>"},
        {"C:\\", "<C>"},
        // The exact name wins over another spelling; otherwise the first
        // match in byte order. For a file in a listing and for a directory
        // on the way.
        {"C:\\SITE\\mixed", "<C>/Site/mixed"},
        {"C:\\SITE\\Mixed", "<C>/Site/Mixed"},
        {"C:\\SITE\\MIXED", "<C>/Site/MiXeD"},
        {"C:\\SITE\\Deep\\IN", "<C>/Site/Deep/in"},
        {"C:\\SITE\\DEEP\\IN", "<C>/Site/DEEP/in"},
        {"C:\\SITE\\deep\\IN", "<C>/Site/DEEP/in"},
        // Missing components keep the case they were formed in.
        {"C:\\SITE\\LISTS\\cd2.Lst", "<C>/Site/Lists/cd2.Lst"},
        {"C:\\SITE\\New\\Sub\\README.TXT", "<C>/Site/New/Sub/README.TXT"},
        // Below a file nothing is looked up.
        {"C:\\SITE\\README.TXT\\X", "<C>/Site/readme.txt/X"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dosName);
        EXPECT_EQ(Mapped(c.dosName), c.expected);
    }
}

// "." and ".." go by the text of the name, never by what the host has there,
// and never above the root of the name's drive or of "\".
TEST_F(HostNamesTest, DotAndDotDotAreResolvedInTheNameBeforeAnyLookup) {
    root.WriteFile("X", "x");
    const std::string rootInCapitals = Backslashed(Upper(root.path()));
    struct Case {
        std::string dosName;
        std::string expected;
    };
    const Case cases[] = {
        {"C:\\SITE\\MISSING\\..\\LISTS", "<C>/Site/Lists"},   // through a directory that does not exist
        {"C:\\SITE\\README.TXT\\..\\LISTS", "<C>/Site/Lists"},   // through a file
        {"C:\\SITE\\.\\LISTS\\..\\LISTS", "<C>/Site/Lists"},
        {"C:\\SITE\\.\\LISTS\\..\\README.TXT", "<C>/Site/readme.txt"},
        {"C:\\SITE\\LISTS\\..\\..", "<C>"},
        {"C:\\..\\X", "<C>/X"},                                 // the drive's root stays its root
        {"C:\\..\\..\\etc", "<C>/etc"},
        {"C:..\\SITE", "<C>/Site"},
        {"C:\\SITE\\..\\..\\SITE\\.\\LISTS\\CD1.LST", "<C>/Site/Lists/CD1.LST"},
        {"\\..\\..\\" + rootInCapitals + "\\SITE", "<C>/Site"},   // and so does "\\"
        {"\\..", "/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dosName);
        EXPECT_EQ(Mapped(c.dosName), c.expected);
    }

    // A relative name: ".." after a component takes it away; a ".." it
    // begins with is the current directory's parent on the host.
    ASSERT_EQ(::chdir(root.Path("Site").c_str()), 0);
    for (const auto& [dosName, expected] : std::map<std::string, std::string>{
             {"MISSING\\..\\LISTS\\CD1.LST", "Lists/CD1.LST"},
             {".\\LISTS\\.\\..\\MIXED", "MiXeD"},
             {"..\\SITE\\LISTS", "../Site/Lists"},
             {"LISTS\\..\\..\\..\\X", "../../X"},
         }) {
        SCOPED_TRACE(dosName);
        const HostName mapped = MappedName(dosName);
        ASSERT_EQ(mapped.error, 0);
        EXPECT_EQ(mapped.path.starts_with("./") ? mapped.path.substr(2) : mapped.path, expected);
    }
}

// DOS names from code page 437 on a host that spells names in UTF-8. Each
// case is a directory of its own holding the entries (directories, so that
// the component is looked up both as a leaf of a held listing and on the way
// to a name below it).
TEST_F(HostNamesTest, Cp437ComponentsFindTheirUtf8Spelling) {
    struct Case {
        const char* what;
        std::vector<std::string> entries;
        std::string component;   // code page 437 bytes
        std::string found;       // the entry it names; "" when none, the bytes kept
    };
    const Case cases[] = {
        {"9Ah finds upper case", {"MÜSIK"}, "M\x9aSIK", "MÜSIK"},
        {"9Ah finds lower case", {"müsik"}, "M\x9aSIK", "müsik"},
        {"81h finds upper case", {"MÜSIK"}, "M\x81SIK", "MÜSIK"},
        {"the exact bytes win", {"MÜSIK", "müsik", "M\x9aSIK"}, "M\x9aSIK", "M\x9aSIK"},
        {"then the exact UTF-8 spelling", {"MÜSIK", "müsik"}, "m\x81sik", "müsik"},
        {"the exact UTF-8 spelling beats the bytes in another case", {"M\x81SIK", "müsik"}, "m\x81sik", "müsik"},
        {"then the first in byte order", {"müsik", "MÜSIK", "Müsik"}, "M\x81SIK", "MÜSIK"},
        {"case in the code page 437 spelling", {"m\x81sik"}, "M\x9aSIK", "m\x81sik"},
        {"every pair of letters", {"çüéäåæöñ"}, "\x80\x9a\x90\x8e\x8f\x92\x99\xa5", "çüéäåæöñ"},
        {"and back", {"ÇÜÉÄÅÆÖÑ"}, "\x87\x81\x82\x84\x86\x91\x94\xa4", "ÇÜÉÄÅÆÖÑ"},
        {"80h, the lowest high byte, alone", {"ÇA"}, "\x80" "A", "ÇA"},
        {"Z folds like every other letter", {"zürich"}, "Z\x9aRICH", "zürich"},
        {"a box line is only itself", {"X┤", "X|", "X\xb4"}, "X\xb3", ""},
        {"a box line finds its own spelling", {"X┤", "X│"}, "x\xb3", "X│"},
        {"a letter whose other case is not in the code page", {"À"}, "\x85", ""},
        {"finds its own spelling", {"À", "à"}, "\x85", "à"},
        {"none at all", {"MUSIK", "M?SIK"}, "M\x9aSIK", ""},
        {"an ASCII name folds ASCII only", {"müsik", "MUSI\u212A", "Mu\xcc\x88sik"}, "MUSIK", ""},
        {"and finds as before", {"müsik", "MUSIK", "Musik"}, "musik", "MUSIK"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string dir = "Case" + std::to_string(++n);
        for (const std::string& entry : c.entries) root.MakeDir(dir + "/" + entry);
        const std::string formed = "C:\\" + Upper(dir) + "\\" + c.component;
        const std::string expected = "<C>/" + dir + "/" + (c.found.empty() ? c.component : c.found);
        EXPECT_EQ(Mapped(formed), expected);
        HostNamesOfRun afresh;   // the longer name found from the start
        EXPECT_EQ(Mapped(formed + "\\X"), expected + "/X");
    }

    // A file that does not exist is created in the bytes it was formed in.
    OpenOutcome created = CreateOrEmptyFile("C:\\CASE1\\N\x9aU.TXT");
    ASSERT_EQ(created.error, 0);
    CloseFile(created.handle);
    EXPECT_TRUE(root.Exists("Case1/N\x9aU.TXT"));
    EXPECT_FALSE(root.Exists("Case1/NÜU.TXT"));
}

TEST_F(HostNamesTest, DriveRootMayEndInSeparator) {
    ::setenv("DOS_DRIVE_C", (root.path() + "/").c_str(), 1);
    EXPECT_EQ(Mapped("C:\\SITE"), "<C>/Site");
}

TEST_F(HostNamesTest, LeadingSeparatorStartsAtHostRoot) {
    // The scratch directory's own path, in capitals and with backslashes.
    EXPECT_EQ(Mapped(Backslashed(Upper(root.path())) + "\\SITE\\LISTS\\CD1.LST"), "<C>/Site/Lists/CD1.LST");
    EXPECT_EQ(Mapped("\\"), "/");
    // An entry of the host root itself: one separator before it.
    EXPECT_EQ(MappedName("\\ROMLIST-NO-SUCH-ENTRY").path, "/ROMLIST-NO-SUCH-ENTRY");
}

TEST_F(HostNamesTest, OtherNamesAreRelativeToTheCurrentDirectoryOfTheMoment) {
    ASSERT_EQ(::chdir(root.path().c_str()), 0);
    HostName mapped = MappedName("SITE\\LISTS\\cd1.lst");
    ASSERT_EQ(mapped.error, 0);
    EXPECT_NE(mapped.path.front(), '/');
    EXPECT_EQ(std::filesystem::path(mapped.path).lexically_normal(), "Site/Lists/CD1.LST");

    // After a change of directory the same kind of name follows it.
    ASSERT_EQ(::chdir(root.Path("Site").c_str()), 0);
    mapped = MappedName("LISTS\\CD1.LST");
    ASSERT_EQ(mapped.error, 0);
    EXPECT_EQ(std::filesystem::path(mapped.path).lexically_normal(), "Lists/CD1.LST");
    mapped = MappedName("MIXED");
    ASSERT_EQ(mapped.error, 0);
    EXPECT_EQ(std::filesystem::path(mapped.path).lexically_normal(), "MiXeD");
}

TEST_F(HostNamesTest, ADriveNeedsItsRoot) {
    struct Case {
        std::string dosName;
        int error;
    };
    const Case cases[] = {
        {"Q:\\SITE", ErrDriveNotAvailable},   // no DOS_DRIVE_Q
        {"q:SITE", ErrDriveNotAvailable},
        {"R:\\SITE", ErrDriveNotAvailable},   // DOS_DRIVE_R empty
        {"C:\\" + std::string(252, 'A'), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dosName.size() > 20 ? std::to_string(c.dosName.size()) + " characters" : c.dosName);
        EXPECT_EQ(MappedName(c.dosName).error, c.error);
        EXPECT_EQ(HostDirectoryOf(ParseDosPattern(c.dosName + "\\*").directory).error, c.error);
    }
    EXPECT_EQ(Mapped("C:\\" + std::string(252, 'A')), "<C>/" + std::string(252, 'A'));
}

TEST_F(HostNamesTest, ChangesBehindTheCacheAreSeen) {
    ASSERT_EQ(Mapped("C:\\SITE\\README.TXT"), "<C>/Site/readme.txt");   // lists Site
    root.WriteFile("Site/Late.Txt", "x");
    std::filesystem::remove(root.Path("Site/readme.txt"));
    EXPECT_EQ(Mapped("C:\\SITE\\LATE.TXT"), "<C>/Site/Late.Txt");
    EXPECT_EQ(Mapped("C:\\SITE\\README.TXT"), "<C>/Site/README.TXT");
}

TEST_F(HostNamesTest, OwnCreatesAndDeletesKeepTheCacheCurrent) {
    ASSERT_EQ(Mapped("C:\\SITE\\LISTS\\CD2.LST"), "<C>/Site/Lists/CD2.LST");   // lists Lists
    OpenOutcome created = CreateOrEmptyFile("C:\\SITE\\LISTS\\cd2.lst");
    ASSERT_EQ(created.error, 0);
    CloseFile(created.handle);
    EXPECT_EQ(Mapped("C:\\SITE\\LISTS\\CD2.LST"), "<C>/Site/Lists/cd2.lst");
    EXPECT_EQ(Mapped("C:\\SITE\\LISTS\\cd1.lst"), "<C>/Site/Lists/CD1.LST");

    // The deletion keeps the listing trusted: no read for the names after it.
    const int reads = HostListingReads();
    ASSERT_EQ(DeleteMatchingFiles("C:\\SITE\\LISTS\\CD1.LST", true), 0);
    EXPECT_FALSE(root.Exists("Site/Lists/CD1.LST"));
    std::vector<HostEntry> entries;
    ASSERT_EQ(HostListDirectory(HostDirectoryOf(ParseDosName("C:\\SITE\\LISTS")), {}, &entries), 0);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, "cd2.lst");
    EXPECT_EQ(entries[0].kind, HostEntryKind::File);
    EXPECT_EQ(Mapped("C:\\SITE\\LISTS\\cd1.lst"), "<C>/Site/Lists/cd1.lst");
    EXPECT_EQ(HostListingReads(), reads);
    EXPECT_EQ(DeleteMatchingFiles("C:\\SITE\\LISTS\\CD1.LST", true), ErrFileNotFound);
}

TEST_F(HostNamesTest, ThousandsOfListsInOneDirectory) {
    root.MakeDir("lists");
    // A few lists of an earlier run, in capitals.
    for (int n : {10, 500, 2999}) root.WriteFile("lists/CD" + std::to_string(n) + ".LST", "old");
    constexpr int Count = 3000;
    for (int n = 1; n <= Count; ++n) {
        const std::string name = "C:\\LISTS\\cd" + std::to_string(n) + ".lst";
        OpenOutcome list = CreateOrEmptyFile(name);
        ASSERT_EQ(list.error, 0) << name;
        ASSERT_EQ(WriteHandle(list.handle, "1\r\n", 3), 0);
        CloseFile(list.handle);
        if (n % 3 == 0) {
            ASSERT_EQ(DeleteMatchingFiles(Upper(name), true), 0) << name;
        }
    }
    const auto files = std::distance(std::filesystem::directory_iterator(root.Path("lists")),
                                     std::filesystem::directory_iterator());
    EXPECT_EQ(files, Count - Count / 3);
    for (int n = 1; n <= Count; ++n) {
        const std::string digits = std::to_string(n);
        const bool old = n == 10 || n == 500 || n == 2999;
        const std::string kept = old ? "CD" + digits + ".LST" : "cd" + digits + ".lst";
        SCOPED_TRACE(digits);
        if (n % 3 == 0) {
            EXPECT_FALSE(root.Exists("lists/" + kept));
            EXPECT_EQ(Mapped("C:\\LISTS\\CD" + digits + ".LST"), "<C>/lists/CD" + digits + ".LST");
        } else {
            EXPECT_EQ(root.ReadFile("lists/" + kept), "1\r\n");
            EXPECT_EQ(Mapped("C:\\LISTS\\CD" + digits + ".LST"), "<C>/lists/" + kept);
        }
    }
}

TEST_F(HostNamesTest, PatternsKeepTheirLastComponent) {
    struct Case {
        std::string dosPattern;
        std::string hostDir;
        std::string pattern;
        int error;
    };
    const Case cases[] = {
        {"C:\\SITE\\LISTS\\cd1*.lst", "<C>/Site/Lists", "cd1*.lst", 0},
        {"c:/site/lists/CD?.*", "<C>/Site/Lists", "CD?.*", 0},
        {"C:\\SITE\\LISTS\\", "<C>/Site/Lists", "*", 0},
        {"C:", "<C>", "*", 0},
        {"C:*.TXT", "<C>", "*.TXT", 0},
        {"C:\\SITE\\MIXED", "<C>/Site", "MIXED", 0},   // the pattern is never resolved
        {"C:\\SITE\\MISSING\\..\\LISTS\\cd1*.lst", "<C>/Site/Lists", "cd1*.lst", 0},
        {"C:\\..\\SITE\\.\\cd1*.lst", "<C>/Site", "cd1*.lst", 0},
        {"\\", "/", "*", 0},
        {"cd*.lst", ".", "cd*.lst", 0},
        {"C:\\SI*\\X", "", "", ErrBadFileName},
        {"", "", "", ErrBadFileName},
        {"Q:\\*.*", "", "", ErrDriveNotAvailable},
        {"Q:*\\X\\", "", "", ErrBadFileName},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dosPattern);
        const DosPattern parsed = ParseDosPattern(c.dosPattern);
        const HostName mapped = HostDirectoryOf(parsed.directory);
        EXPECT_EQ(mapped.error, c.error);   // the parse's refusal first, then the host's
        if (c.error != 0) continue;
        std::string dir = mapped.path;
        if (dir.rfind(root.path(), 0) == 0) dir = "<C>" + dir.substr(root.path().size());
        EXPECT_EQ(dir, c.hostDir);
        EXPECT_EQ(parsed.pattern, c.pattern);
    }
}

TEST_F(HostNamesTest, ListingsGiveEachEntryThatPassesTheFilterOnce) {
    ASSERT_EQ(::symlink("readme.txt", root.Path("Site/link").c_str()), 0);
    struct Case {
        HostEntryFilter filter;
        std::map<std::string, bool> expected;   // name -> regular file or link
    };
    const Case cases[] = {
        {{"", false, ""}, {{"DEEP", false}, {"Deep", false}, {"Lists", false}, {"MiXeD", true}, {"Mixed", true}, {"link", true}, {"mixed", true}, {"readme.txt", true}}},
        {{"MIXED", true, ""}, {{"MiXeD", true}, {"Mixed", true}, {"mixed", true}}},
        {{"MIX", true, ""}, {}},
        {{"mI", false, ""}, {{"MiXeD", true}, {"Mixed", true}, {"mixed", true}}},
        {{"README.", false, ""}, {{"readme.txt", true}}},
        {{"nothing", true, ""}, {}},
        // A beginning and an end that may not overlap: "MiXeD" is "mi" and
        // "xed" but not "mix" and "xed".
        {{"mi", false, "XED"}, {{"MiXeD", true}, {"Mixed", true}, {"mixed", true}}},
        {{"mix", false, "xed"}, {}},
        {{"", false, ".TXT"}, {{"readme.txt", true}}},
        {{"d", false, "p"}, {{"DEEP", false}, {"Deep", false}}},
    };
    const HostName site = HostDirectoryOf(ParseDosName("C:\\SITE"));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.filter.text) + (c.filter.whole ? " whole" : " prefix") + " / " +
                     std::string(c.filter.suffix));
        std::vector<HostEntry> entries;
        ASSERT_EQ(HostListDirectory(site, c.filter, &entries), 0);
        std::map<std::string, bool> seen;
        for (const HostEntry& entry : entries) {
            seen[entry.name] = entry.kind == HostEntryKind::File || entry.kind == HostEntryKind::Link;
        }
        EXPECT_EQ(entries.size(), c.expected.size());
        EXPECT_EQ(seen, c.expected);
    }
    std::vector<HostEntry> entries;
    EXPECT_EQ(HostListDirectory(HostDirectoryOf(ParseDosName("C:\\MISSING")), {}, &entries), ErrPathNotFound);
}

// Another process changes the list directory between two names: right
// after the listing was read (the directory had just changed, as a fresh
// site's has) and after the program's own change made the listing trusted.
TEST_F(HostNamesTest, ChangesByAnotherProcessBetweenTwoNamesAreSeen) {
    enum class Before { Read, OwnCreate, OwnDeletions };
    for (Before before : {Before::Read, Before::OwnCreate, Before::OwnDeletions}) {
        SCOPED_TRACE(before == Before::Read ? "after a read" : before == Before::OwnCreate ? "after an own create"
                                                                                           : "after own deletions");
        HostNamesOfRun afresh;
        std::filesystem::remove_all(root.Path("Site/Lists"));
        root.MakeDir("Site/Lists");
        root.WriteFile("Site/Lists/CD1.LST", "l");
        for (const char* name : {"X1.TMP", "X2.TMP"}) root.WriteFile(std::string("Site/Lists/") + name, "x");
        ASSERT_EQ(Mapped("C:\\SITE\\LISTS\\cd1.lst"), "<C>/Site/Lists/CD1.LST");
        if (before == Before::OwnCreate) {
            OpenOutcome own = CreateOrEmptyFile("C:\\SITE\\LISTS\\cd5.lst");
            ASSERT_EQ(own.error, 0);
            CloseFile(own.handle);
        }
        if (before == Before::OwnDeletions) {
            ASSERT_EQ(DeleteMatchingFiles("C:\\SITE\\LISTS\\x*.tmp", true), 0);
            ASSERT_FALSE(root.Exists("Site/Lists/X2.TMP"));
        }
        const int status = RunInChild([this] {
            root.WriteFile("Site/Lists/Cd2.Lst", "2");
            return ::unlink(root.Path("Site/Lists/CD1.LST").c_str());
        });
        ASSERT_EQ(status, 0);
        EXPECT_EQ(Mapped("C:\\SITE\\LISTS\\cd2.lst"), "<C>/Site/Lists/Cd2.Lst");
        EXPECT_EQ(Mapped("C:\\SITE\\LISTS\\cd1.lst"), "<C>/Site/Lists/cd1.lst");
        EXPECT_EQ(DeleteMatchingFiles("C:\\SITE\\LISTS\\CD1.LST", true), ErrFileNotFound);
        EXPECT_EQ(DeleteMatchingFiles("C:\\SITE\\LISTS\\CD2.LST", true), 0);
        EXPECT_FALSE(root.Exists("Site/Lists/Cd2.Lst"));
    }
}

// A change whose modification time was put back still moved the
// directory's change time: the listing is read again.
TEST_F(HostNamesTest, AChangeIsSeenByTheChangeTimeAlone) {
    OpenOutcome own = CreateOrEmptyFile("C:\\SITE\\LISTS\\cd5.lst");   // the listing is trusted now
    ASSERT_EQ(own.error, 0);
    CloseFile(own.handle);
    struct stat before;
    ASSERT_EQ(::stat(root.Path("Site/Lists").c_str(), &before), 0);
    root.WriteFile("Site/Lists/CD7.LST", "7");
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, root.Path("Site/Lists").c_str(), times, 0), 0);
    struct stat after;
    ASSERT_EQ(::stat(root.Path("Site/Lists").c_str(), &after), 0);
    ASSERT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(Mapped("C:\\SITE\\LISTS\\cd7.lst"), "<C>/Site/Lists/CD7.LST");
}

// A listing read within the times' granularity of the directory's last
// change (the fixture has just made it) is read again at its next use,
// though the times did not move; after the program's own change it answers
// on its own.
TEST_F(HostNamesTest, AListingReadInTheTickOfAChangeIsReadAgain) {
    ASSERT_EQ(Mapped("C:\\SITE\\LISTS\\cd1.lst"), "<C>/Site/Lists/CD1.LST");   // the way, then Lists
    const int read = HostListingReads();
    ASSERT_EQ(Mapped("C:\\SITE\\LISTS\\cd2.lst"), "<C>/Site/Lists/cd2.lst");
    EXPECT_EQ(HostListingReads(), read + 1);

    OpenOutcome own = CreateOrEmptyFile("C:\\SITE\\LISTS\\cd3.lst");
    ASSERT_EQ(own.error, 0);
    CloseFile(own.handle);
    const int trusted = HostListingReads();
    for (int n = 1; n <= 20; ++n) Mapped("C:\\SITE\\LISTS\\cd" + std::to_string(n) + ".lst");
    EXPECT_EQ(Mapped("C:\\SITE\\LISTS\\CD3.LST"), "<C>/Site/Lists/cd3.lst");
    EXPECT_EQ(HostListingReads(), trusted);
}

// A file system whose times are as coarse as two seconds can give a later
// change the times of an earlier one: a listing read a second after the
// directory changed (the fixture made it) is read again at its next use,
// as one read in the same tick is.
TEST_F(HostNamesTest, AListingReadWithinTwoSecondsOfAChangeIsReadAgain) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    ASSERT_EQ(Mapped("C:\\SITE\\LISTS\\cd1.lst"), "<C>/Site/Lists/CD1.LST");
    const int read = HostListingReads();
    ASSERT_EQ(Mapped("C:\\SITE\\LISTS\\cd2.lst"), "<C>/Site/Lists/cd2.lst");
    EXPECT_EQ(HostListingReads(), read + 1);
}

// A change whose modification time was set back an hour: the change time
// alone shows that the directory has just changed, so the listing read now
// is read again at its next use.
TEST_F(HostNamesTest, AListingReadJustAfterAChangeWithItsTimeSetBackIsReadAgain) {
    root.WriteFile("Site/Lists/CD7.LST", "7");
    struct timespec times[2];
    ASSERT_EQ(::clock_gettime(CLOCK_REALTIME, &times[0]), 0);
    times[0].tv_sec -= 3600;
    times[1] = times[0];
    ASSERT_EQ(::utimensat(AT_FDCWD, root.Path("Site/Lists").c_str(), times, 0), 0);
    ASSERT_EQ(Mapped("C:\\SITE\\LISTS\\cd7.lst"), "<C>/Site/Lists/CD7.LST");
    const int read = HostListingReads();
    ASSERT_EQ(Mapped("C:\\SITE\\LISTS\\cd8.lst"), "<C>/Site/Lists/cd8.lst");
    EXPECT_EQ(HostListingReads(), read + 1);
}

// The list directory renamed away and another made under the same spelling:
// the held one is not the one the name now leads to, and the new one gets
// the next list.
TEST_F(HostNamesTest, ADirectoryMadeInPlaceOfAHeldOneOfTheSameSpellingGetsTheNextFile) {
    OpenOutcome first = CreateOrEmptyFile("C:\\SITE\\LISTS\\cd1.lst");   // Lists is held now
    ASSERT_EQ(first.error, 0);
    CloseFile(first.handle);
    std::filesystem::rename(root.Path("Site/Lists"), root.Path("Site/Old"));
    root.MakeDir("Site/Lists");
    OpenOutcome second = CreateOrEmptyFile("C:\\SITE\\LISTS\\cd2.lst");
    ASSERT_EQ(second.error, 0);
    CloseFile(second.handle);
    EXPECT_TRUE(root.Exists("Site/Lists/cd2.lst"));
    EXPECT_FALSE(root.Exists("Site/Old/cd2.lst"));
}

// DOS_DRIVE_C names a link that is switched to another directory during the
// run: the next name goes to the new one.
TEST_F(HostNamesTest, ADriveRootSwitchedDuringARunIsSeenAtTheNextName) {
    root.MakeDir("one/LISTS");
    root.MakeDir("two/lists");
    ASSERT_EQ(::symlink("one", root.Path("drive").c_str()), 0);
    ::setenv("DOS_DRIVE_C", root.Path("drive").c_str(), 1);
    OpenOutcome first = CreateOrEmptyFile("C:\\LISTS\\cd1.lst");
    ASSERT_EQ(first.error, 0);
    CloseFile(first.handle);
    ASSERT_TRUE(root.Exists("one/LISTS/cd1.lst"));

    ASSERT_EQ(::symlink("two", root.Path("drive.new").c_str()), 0);
    ASSERT_EQ(::rename(root.Path("drive.new").c_str(), root.Path("drive").c_str()), 0);
    OpenOutcome second = CreateOrEmptyFile("C:\\LISTS\\cd2.lst");
    ASSERT_EQ(second.error, 0);
    CloseFile(second.handle);
    EXPECT_TRUE(root.Exists("two/lists/cd2.lst"));
    EXPECT_FALSE(root.Exists("one/LISTS/cd2.lst"));
    EXPECT_EQ(DeleteMatchingFiles("C:\\LISTS\\CD1.LST", true), ErrFileNotFound);
    EXPECT_TRUE(root.Exists("one/LISTS/cd1.lst"));

    // The list directory itself renamed away and another made in its place.
    std::filesystem::rename(root.Path("two/lists"), root.Path("two/old"));
    root.MakeDir("two/Lists");
    OpenOutcome third = CreateOrEmptyFile("C:\\LISTS\\cd3.lst");
    ASSERT_EQ(third.error, 0);
    CloseFile(third.handle);
    EXPECT_TRUE(root.Exists("two/Lists/cd3.lst"));
}

// DOS_DRIVE_C set to another directory between two names of one DOS
// directory: the second name is found below the new root, whether that root
// is as long as the old one or not, and the old one's directory again when
// the variable goes back.
TEST_F(HostNamesTest, ADriveRootChangedBetweenTwoNamesOfOneDirectoryIsSeenAtTheSecond) {
    for (const char* dir : {"rootA/LISTS", "rootB/Lists", "rootLonger/lists"}) root.MakeDir(dir);
    const struct {
        const char* root;
        const char* expected;
    } steps[] = {
        {"rootA", "rootA/LISTS/cd1.lst"},
        {"rootB", "rootB/Lists/cd2.lst"},        // the same length
        {"rootLonger", "rootLonger/lists/cd3.lst"},
        {"rootA", "rootA/LISTS/cd4.lst"},        // back to one held before
    };
    int cd = 0;
    for (const auto& step : steps) {
        ::setenv("DOS_DRIVE_C", root.Path(step.root).c_str(), 1);
        const std::string dosName = "C:\\LISTS\\cd" + std::to_string(++cd) + ".lst";
        EXPECT_EQ(MappedName(dosName).path, root.Path(step.expected)) << dosName;
    }
}

// Directories held side by side, reached by roots or components of the same
// length that differ in one byte, wherever that byte lies in them: each name
// leads to its own directory.
TEST_F(HostNamesTest, HeldDirectoriesOfSameLengthNamesAreToldApartByEveryByte) {
    struct Pair {
        const char* what;
        const char* first;    // below drive C, and below drive D when set
        const char* second;
        const char* secondRoot;   // drive D's root, below drive C; none: both on C
    };
    const Pair pairs[] = {
        {"components of two bytes", "AB/CD", "AB/CE", nullptr},
        {"components of six bytes, the second byte", "LISTS1/X", "LXSTS1/X", nullptr},
        {"components of eleven bytes, the first byte", "ABCDEFGHIJK", "XBCDEFGHIJK", nullptr},
        {"components of eleven bytes, the last byte", "ABCDEFGHIJK", "ABCDEFGHIJL", nullptr},
        {"components of sixteen bytes, the eighth byte", "ABCDEFGHIJKLMNOP", "ABCDEFGxIJKLMNOP", nullptr},
        {"drive roots of one length", "L", "L", "rootB"},
    };
    root.MakeDir("rootA");
    ::setenv("DOS_DRIVE_C", root.Path("rootA").c_str(), 1);
    for (const Pair& pair : pairs) {
        SCOPED_TRACE(pair.what);
        HostNamesOfRun afresh;
        const std::string secondBase = pair.secondRoot != nullptr ? pair.secondRoot : "rootA";
        root.MakeDir("rootA/" + std::string(pair.first));
        root.MakeDir(secondBase + "/" + pair.second);
        ::setenv("DOS_DRIVE_D", root.Path(secondBase).c_str(), 1);
        const std::string firstDos = "C:\\" + Backslashed(pair.first) + "\\f";
        const std::string secondDos = std::string(pair.secondRoot != nullptr ? "D:\\" : "C:\\") +
                                      Backslashed(pair.second) + "\\f";
        for (int round = 0; round < 2; ++round) {   // the second round finds both held
            EXPECT_EQ(MappedName(firstDos).path, root.Path("rootA/" + std::string(pair.first) + "/f"));
            EXPECT_EQ(MappedName(secondDos).path, root.Path(secondBase + "/" + pair.second + "/f"));
        }
    }
    ::unsetenv("DOS_DRIVE_D");
}

// The list directory renamed away and another made under its very name: the
// path still leads to a directory, but not to the one held.
TEST_F(HostNamesTest, AListDirectoryReplacedUnderItsOwnNameIsSeenAtTheNextName) {
    const auto create = [](const char* dosName) {
        OpenOutcome list = CreateOrEmptyFile(dosName);
        EXPECT_EQ(list.error, 0) << dosName;
        CloseFile(list.handle);
    };
    create("C:\\SITE\\LISTS\\cd1.lst");
    std::filesystem::rename(root.Path("Site/Lists"), root.Path("Site/Old"));
    root.MakeDir("Site/Lists");
    create("C:\\SITE\\LISTS\\cd2.lst");
    EXPECT_TRUE(root.Exists("Site/Lists/cd2.lst"));
    EXPECT_FALSE(root.Exists("Site/Old/cd2.lst"));
    EXPECT_EQ(Mapped("C:\\SITE\\LISTS\\CD1.LST"), "<C>/Site/Lists/CD1.LST");
}

// Runs the catalogue in this process in the site's directory; returns the
// exit status it ended with.
int StatusOfARunIn(const TestSite& site) {
    char* cwd = ::getcwd(nullptr, 0);
    const std::string saved = cwd;
    std::free(cwd);
    EXPECT_EQ(::chdir(site.Root().c_str()), 0);
    int status = ExitNormal;
    try {
        RunCatalogue();
    } catch (const RunEnded& end) {
        status = end.exitStatus;
    }
    EXPECT_EQ(::chdir(saved.c_str()), 0);
    return status;
}

// The number of directory listings a run in the site read.
int ListingReadsOfARun(const TestSite& site) {
    const int before = HostListingReads();
    EXPECT_EQ(StatusOfARunIn(site), ExitNormal);
    return HostListingReads() - before;
}

// What this process's descriptors have open, by device and inode.
std::set<std::pair<dev_t, ino_t>> OpenByDescriptors() {
    std::set<std::pair<dev_t, ino_t>> open;
    for (int fd = 0; fd < 1024; ++fd) {
        struct stat st;
        if (::fstat(fd, &st) == 0) open.emplace(st.st_dev, st.st_ino);
    }
    return open;
}

// However a run ends, it lets go of the directories it held and the files
// it opened: a run after it in the same process starts afresh. (The list
// directory's lock is kept until the process ends, so that one is not
// looked at.)
TEST(HostNamesRunTest, ARunLetsGoOfWhatItHeldHoweverItEnds) {
    struct Case {
        const char* what;
        const char* cdCount;
        bool database;
        int status;
    };
    const Case cases[] = {
        {"finished", "3", true, ExitNormal},
        {"stopped by a missing FAREA.DAT", "3", false, ErrFileNotFound},
        {"ended by an invalid CD count", "0", true, ExitInvalidConfig},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestSite site;
        site.WriteConfig("BASE", "LISTS", c.cdCount);
        site.MakeDir("BASE/MWORK");
        site.MakeDir("LISTS");
        if (c.database) site.WriteDatabase({1, 3});
        EXPECT_EQ(StatusOfARunIn(site), c.status);
        const std::set<std::pair<dev_t, ino_t>> open = OpenByDescriptors();
        for (const char* held : {"", "BASE", "BASE/MWORK", "BASE/MWORK/FAREA.DAT"}) {
            struct stat st;
            if (::stat(site.Path(held).c_str(), &st) != 0) continue;
            EXPECT_EQ(open.count({st.st_dev, st.st_ino}), 0u) << "still open: \"" << held << "\"";
        }
    }
}

// Sites of many lists, each with an earlier run's lists in capitals: the
// held listing answers for every list, so a run reads its directories the
// same few times whatever its CD count, at 999 CDs as at 1001.
TEST(HostNamesRunTest, ARunReadsItsDirectoriesTheSameFewTimesWhateverItsCdCount) {
    std::map<int, int> reads;
    for (int cds : {3, 999, 1001, 3000}) {
        SCOPED_TRACE(cds);
        TestSite site;
        site.WriteConfig("BASE", "LISTS", std::to_string(cds));
        std::vector<std::int16_t> cdNumbers;
        for (int cd = 1; cd <= cds; cd += 2) cdNumbers.push_back(static_cast<std::int16_t>(cd));
        site.WriteDatabase(cdNumbers);
        for (int cd = 1; cd <= cds; ++cd) site.WriteFile("LISTS/CD" + std::to_string(cd) + ".LST", "old\r\n");
        reads[cds] = ListingReadsOfARun(site);
        EXPECT_EQ(site.List("LISTS").size(), cdNumbers.size());
        EXPECT_EQ(site.ReadFile("LISTS/cd" + std::to_string(cdNumbers.back()) + ".lst"),
                  std::to_string(cdNumbers.size()) + "\r\n");
    }
    EXPECT_EQ(reads[999], reads[1001]);
    EXPECT_EQ(reads[3], reads[3000]);
    EXPECT_LE(reads[3000], 6);
}

}  // namespace
