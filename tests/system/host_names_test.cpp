// DOS names to host paths: drives, separators, letter case, the cached
// listings, patterns and wildcard matching.
#include "system/host_names.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "support/scratch_dir.h"
#include "system/error_numbers.h"
#include "system/delete_files.h"
#include "system/file_handles.h"
#include "system/wildcard.h"

namespace {

// The host name of a DOS name, or its refusal.
HostName MapDosName(std::string_view dosName) {
    // A name refused in parsing does not reach HostNameOf. Its error moves into a HostName, so
    // callers have one error field to look at, whichever step refused.
    const DosName parts = ParseDosName(dosName);
    if (parts.error != 0) {
        HostName refused;
        refused.error = parts.error;
        return refused;
    }
    return HostNameOf(parts);
}

// Folds the ASCII letters alone. Bytes of 80h and above pass through unchanged, so the text may
// hold UTF-8 or code page 437 letters.
std::string Upper(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

// Turns a host path into the separators of a DOS name. Letter case is left alone; combine it with
// Upper for a name in capitals.
std::string Backslashed(std::string text) {
    for (char& c : text) {
        if (c == '/') c = '\\';
    }
    return text;
}

// A drive C at a scratch directory holding:
//   Site/readme.txt  Site/MiXeD  Site/Mixed  Site/mixed  Site/Lists/CD1.LST
class HostNamesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The listings are cached for the process, not for a fixture. Without this a test could
        // start with what an earlier one had looked up.
        HostForgetNames();
        root.MakeDir("Site/Lists");
        root.WriteFile("Site/readme.txt", "r");
        // Three names that differ in case alone, so the scratch directory must lie on a
        // case-sensitive file system. In byte order they are MiXeD, Mixed, mixed, because "X"
        // (58h) sorts before "x" (78h).
        root.WriteFile("Site/MiXeD", "1");
        root.WriteFile("Site/Mixed", "2");
        root.WriteFile("Site/mixed", "3");
        root.WriteFile("Site/Lists/CD1.LST", "l");
        ::setenv("DOS_DRIVE_C", root.path().c_str(), 1);
        ::unsetenv("DOS_DRIVE_Q");
        ::setenv("DOS_DRIVE_R", "", 1);
        // With a null buffer getcwd allocates the result itself, which is why it is freed once the
        // text is copied.
        char* cwd = ::getcwd(nullptr, 0);
        savedCwd = cwd;
        std::free(cwd);
    }
    void TearDown() override {
        // One test changes into the scratch directory. Going back here, before the fixture's
        // members are destroyed, keeps later tests from starting inside it.
        EXPECT_EQ(::chdir(savedCwd.c_str()), 0);
        ::unsetenv("DOS_DRIVE_C");
        ::unsetenv("DOS_DRIVE_R");
    }

    // The mapped path with the drive root written as "<C>".
    std::string Mapped(std::string_view dosName) {
        // A refusal becomes text such as "error 53", so an unexpected one fails the comparison
        // with its number showing.
        HostName mapped = MapDosName(dosName);
        if (mapped.error != 0) return "error " + std::to_string(mapped.error);
        std::string path = mapped.path;
        // rfind with position 0 looks at the start of the path alone. A relative path, or "/",
        // therefore comes back as it was mapped.
        if (path.rfind(root.path(), 0) == 0) path = "<C>" + path.substr(root.path().size());
        return path;
    }

    // Stands for drive C through DOS_DRIVE_C. Tests add their own entries below it.
    ScratchDir root;
    std::string savedCwd;
};

// Beyond letter case, the table fixes the shape of the result: doubled and trailing separators
// disappear, while "." and ".." stay in the path as components of their own.
TEST_F(HostNamesTest, DriveNamesResolveEachComponentWhateverItsCase) {
    struct Case {
        std::string dosName;
        std::string expected;
    };
    // For "C:\SITE\MIXED" no entry has that exact spelling, so the three candidates compete in
    // byte order and MiXeD is taken. "C:\SITE\New\Sub\README.TXT" stops matching at New, and from
    // there on the components are copied as formed.
    const Case cases[] = {
        {"C:\\SITE\\LISTS\\cd1.lst", "<C>/Site/Lists/CD1.LST"},
        {"c:/site/lists/CD1.lst", "<C>/Site/Lists/CD1.LST"},        // lower-case drive, "/" separators
        {"C:\\Site/LISTS\\Cd1.Lst", "<C>/Site/Lists/CD1.LST"},      // both separators mixed
        {"C:SITE\\README.TXT", "<C>/Site/readme.txt"},              // no separator after the colon
        {"C:\\\\SITE\\\\LISTS\\\\cd1.lst", "<C>/Site/Lists/CD1.LST"},   // doubled separators
        {"C:\\SITE\\LISTS\\", "<C>/Site/Lists"},
        {"C:\\SITE\\.\\LISTS\\..\\README.TXT", "<C>/Site/./Lists/../readme.txt"},
        {"C:", "<C>"},
        {"C:\\", "<C>"},
        // The exact name wins; otherwise the first match in byte order.
        {"C:\\SITE\\mixed", "<C>/Site/mixed"},
        {"C:\\SITE\\Mixed", "<C>/Site/Mixed"},
        {"C:\\SITE\\MIXED", "<C>/Site/MiXeD"},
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
    // The order of preference is exact bytes, exact UTF-8 spelling, then the first match in byte
    // order. For M, 81h, SIK against müsik, MÜSIK and Müsik, no spelling is exact. MÜSIK wins
    // because Ü is C3h 9Ch and ü is C3h BCh. The ASCII case near the end holds look-alikes, a
    // Kelvin sign for K and a u with a combining mark, that must not match.
    const Case cases[] = {
        {"9Ah finds upper case", {"MÜSIK"}, "M\x9aSIK", "MÜSIK"},
        {"9Ah finds lower case", {"müsik"}, "M\x9aSIK", "müsik"},
        {"81h finds upper case", {"MÜSIK"}, "M\x81SIK", "MÜSIK"},
        {"the exact bytes win", {"MÜSIK", "müsik", "M\x9aSIK"}, "M\x9aSIK", "M\x9aSIK"},
        {"then the exact UTF-8 spelling", {"MÜSIK", "müsik"}, "m\x81sik", "müsik"},
        {"then the first in byte order", {"müsik", "MÜSIK", "Müsik"}, "M\x81SIK", "MÜSIK"},
        {"case in the code page 437 spelling", {"m\x81sik"}, "M\x9aSIK", "m\x81sik"},
        {"every pair of letters", {"çüéäåæöñ"}, "\x80\x9a\x90\x8e\x8f\x92\x99\xa5", "çüéäåæöñ"},
        {"and back", {"ÇÜÉÄÅÆÖÑ"}, "\x87\x81\x82\x84\x86\x91\x94\xa4", "ÇÜÉÄÅÆÖÑ"},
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
        // A directory for each case keeps the entries of one from matching in another. The
        // numbering starts at 1, and the check after the loop relies on Case1 being there.
        const std::string dir = "Case" + std::to_string(++n);
        for (const std::string& entry : c.entries) root.MakeDir(dir + "/" + entry);
        // The directory is asked for in capitals, but the component goes in untouched: its letter
        // case is part of what the case tests.
        const std::string formed = "C:\\" + Upper(dir) + "\\" + c.component;
        const std::string expected = "<C>/" + dir + "/" + (c.found.empty() ? c.component : c.found);
        EXPECT_EQ(Mapped(formed), expected);
        // Dropping the listings makes the second lookup start afresh, now with the component as a
        // directory on the way. X does not exist there, so it keeps its spelling.
        HostForgetNames();
        EXPECT_EQ(Mapped(formed + "\\X"), expected + "/X");
    }

    // A file that does not exist is created in the bytes it was formed in.
    OpenOutcome created = CreateOrEmptyFile("C:\\CASE1\\N\x9aU.TXT");
    ASSERT_EQ(created.error, 0);
    CloseFile(created.handle);
    EXPECT_TRUE(root.Exists("Case1/N\x9aU.TXT"));
    EXPECT_FALSE(root.Exists("Case1/NÜU.TXT"));
}

// Joining must not double the separator. Mapped cuts off the root without its "/", so a doubled
// one would show as "<C>//Site".
TEST_F(HostNamesTest, DriveRootMayEndInSeparator) {
    ::setenv("DOS_DRIVE_C", (root.path() + "/").c_str(), 1);
    EXPECT_EQ(Mapped("C:\\SITE"), "<C>/Site");
}

// Without a drive the whole path is resolved from "/", including the directories above the scratch
// directory. The test holds as long as none of them has a sibling that matches the capitals
// better.
TEST_F(HostNamesTest, LeadingSeparatorStartsAtHostRoot) {
    // The scratch directory's own path, in capitals and with backslashes.
    EXPECT_EQ(Mapped(Backslashed(Upper(root.path())) + "\\SITE\\LISTS\\CD1.LST"), "<C>/Site/Lists/CD1.LST");
    EXPECT_EQ(Mapped("\\"), "/");
}

TEST_F(HostNamesTest, OtherNamesAreRelativeToTheCurrentDirectoryOfTheMoment) {
    ASSERT_EQ(::chdir(root.path().c_str()), 0);
    HostName mapped = MapDosName("SITE\\LISTS\\cd1.lst");
    ASSERT_EQ(mapped.error, 0);
    // The result must stay relative and not be completed with the current directory.
    EXPECT_NE(mapped.path.front(), '/');
    // Normalizing drops a leading "./", so the test does not settle whether the mapping writes
    // one.
    EXPECT_EQ(std::filesystem::path(mapped.path).lexically_normal(), "Site/Lists/CD1.LST");

    // After a change of directory the same kind of name follows it.
    ASSERT_EQ(::chdir(root.Path("Site").c_str()), 0);
    // No HostForgetNames in between: a listing cached for the former current directory must not
    // answer for the new one.
    mapped = MapDosName("LISTS\\CD1.LST");
    ASSERT_EQ(mapped.error, 0);
    EXPECT_EQ(std::filesystem::path(mapped.path).lexically_normal(), "Lists/CD1.LST");
    mapped = MapDosName("MIXED");
    ASSERT_EQ(mapped.error, 0);
    EXPECT_EQ(std::filesystem::path(mapped.path).lexically_normal(), "MiXeD");
}

// Wildcards are refused in a directory component as well as in the last one. The drive cases
// depend on SetUp, which leaves Q unset and R empty.
TEST_F(HostNamesTest, RefusalsComeBeforeAnyHostCall) {
    struct Case {
        std::string dosName;
        int error;
    };
    // "C:\" is 3 characters, and 252 more make 255, the longest name accepted. One more letter
    // gives the refused 256.
    const std::string at255 = "C:\\" + std::string(252, 'A');
    // The name with a NUL inside needs its explicit length of 3. Built from the literal alone it
    // would end at the NUL and be the valid name "A".
    const Case cases[] = {
        {"", ErrBadFileName},
        {"C:\\SITE\\*.LST", ErrBadFileName},
        {"CD?.LST", ErrBadFileName},
        {"C:\\SITE*\\X", ErrBadFileName},
        {std::string("A\0B", 3), ErrBadFileName},
        {at255 + "A", ErrBadFileName},        // 256 characters: refused, never cut
        {"Q:\\SITE", ErrDriveNotAvailable},   // no DOS_DRIVE_Q
        {"q:SITE", ErrDriveNotAvailable},
        {"R:\\SITE", ErrDriveNotAvailable},   // DOS_DRIVE_R empty
        {at255, 0},
    };
    for (const Case& c : cases) {
        // Names of over 20 characters are traced by their length, which is what matters in those
        // cases.
        SCOPED_TRACE(c.dosName.size() > 20 ? std::to_string(c.dosName.size()) + " characters" : c.dosName);
        HostName mapped = MapDosName(c.dosName);
        EXPECT_EQ(mapped.error, c.error);
    }
    // The longest name also has to arrive whole, not merely without an error.
    EXPECT_EQ(Mapped(at255), "<C>/" + std::string(252, 'A'));
}

TEST_F(HostNamesTest, ChangesBehindTheCacheAreSeen) {
    // This lookup is what puts Site into the cache. The changes that follow go straight to the
    // file system, so the host layer is not told of them.
    ASSERT_EQ(Mapped("C:\\SITE\\README.TXT"), "<C>/Site/readme.txt");   // lists Site
    root.WriteFile("Site/Late.Txt", "x");
    std::filesystem::remove(root.Path("Site/readme.txt"));
    EXPECT_EQ(Mapped("C:\\SITE\\LATE.TXT"), "<C>/Site/Late.Txt");
    // With readme.txt gone nothing matches, and the name comes back as it was formed. Lower case
    // here would mean that a stale listing had answered.
    EXPECT_EQ(Mapped("C:\\SITE\\README.TXT"), "<C>/Site/README.TXT");
}

TEST_F(HostNamesTest, OwnCreatesAndDeletesKeepTheCacheCurrent) {
    // Caches the listing of Lists while CD2.LST is missing, so that the create below has a held
    // listing to bring up to date.
    ASSERT_EQ(Mapped("C:\\SITE\\LISTS\\CD2.LST"), "<C>/Site/Lists/CD2.LST");   // lists Lists
    // Created in lower case on purpose. When the capitals then map to cd2.lst, the new name is
    // known in the spelling it has on disk.
    OpenOutcome created = CreateOrEmptyFile("C:\\SITE\\LISTS\\cd2.lst");
    ASSERT_EQ(created.error, 0);
    CloseFile(created.handle);
    EXPECT_EQ(Mapped("C:\\SITE\\LISTS\\CD2.LST"), "<C>/Site/Lists/cd2.lst");
    EXPECT_EQ(Mapped("C:\\SITE\\LISTS\\cd1.lst"), "<C>/Site/Lists/CD1.LST");

    ASSERT_EQ(DeleteMatchingFiles("C:\\SITE\\LISTS\\CD1.LST", true), 0);
    EXPECT_FALSE(root.Exists("Site/Lists/CD1.LST"));
    std::vector<HostEntry> entries;
    // Exactly one entry may be left: cd2.lst added by the create, and CD1.LST taken out by the
    // delete.
    ASSERT_EQ(HostListDirectory(HostDirectoryOf(ParseDosName("C:\\SITE\\LISTS")), {}, &entries), 0);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, "cd2.lst");
    EXPECT_EQ(entries[0].kind, HostEntryKind::File);
    EXPECT_EQ(Mapped("C:\\SITE\\LISTS\\cd1.lst"), "<C>/Site/Lists/cd1.lst");
    // Deleting the same name again must report a missing file, not success.
    EXPECT_EQ(DeleteMatchingFiles("C:\\SITE\\LISTS\\CD1.LST", true), ErrFileNotFound);
}

// Creates and deletes alternate in one growing directory, with no HostForgetNames between them.
// The listing has to stay right over thousands of changes of the program's own.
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
        // Every third list is deleted right after it is made, under its name in capitals. The
        // delete has to find the lower-case file that was just created.
        if (n % 3 == 0) {
            ASSERT_EQ(DeleteMatchingFiles(Upper(name), true), 0) << name;
        }
    }
    const auto files = std::distance(std::filesystem::directory_iterator(root.Path("lists")),
                                     std::filesystem::directory_iterator());
    // 3000 lists less 1000 deleted leaves 2000. The three earlier files add nothing, because
    // creating cd10.lst empties and reuses CD10.LST.
    EXPECT_EQ(files, Count - Count / 3);
    for (int n = 1; n <= Count; ++n) {
        const std::string digits = std::to_string(n);
        // None of 10, 500 and 2999 is divisible by 3, so these files survive and keep their
        // capitals. Changing the numbers or the divisor would upset the expected names.
        const bool old = n == 10 || n == 500 || n == 2999;
        const std::string kept = old ? "CD" + digits + ".LST" : "cd" + digits + ".lst";
        SCOPED_TRACE(digits);
        if (n % 3 == 0) {
            EXPECT_FALSE(root.Exists("lists/" + kept));
            EXPECT_EQ(Mapped("C:\\LISTS\\CD" + digits + ".LST"), "<C>/lists/CD" + digits + ".LST");
        } else {
            // For the three earlier files this also shows that the old text was replaced, not
            // added to.
            EXPECT_EQ(root.ReadFile("lists/" + kept), "1\r\n");
            EXPECT_EQ(Mapped("C:\\LISTS\\CD" + digits + ".LST"), "<C>/lists/" + kept);
        }
    }
}

// The part after the last separator or the drive colon is the pattern, kept in its own letter
// case. The rest is resolved like any directory. An empty last part becomes "*", and a pattern
// with no directory before it belongs to ".".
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
        {"\\", "/", "*", 0},
        {"cd*.lst", ".", "cd*.lst", 0},
        {"C:\\SI*\\X", "", "", ErrBadFileName},
        {"", "", "", ErrBadFileName},
        {"Q:\\*.*", "", "", ErrDriveNotAvailable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dosPattern);
        const DosPattern parsed = ParseDosPattern(c.dosPattern);
        const HostName mapped = HostDirectoryOf(parsed.directory);
        // Either step may refuse the name, and an error from parsing goes before one from mapping.
        EXPECT_EQ(parsed.directory.error != 0 ? parsed.directory.error : mapped.error, c.error);
        if (c.error != 0) continue;
        std::string dir = mapped.path;
        // The same shortening as in Mapped, which cannot serve here because it maps a whole name
        // and would refuse the wildcards.
        if (dir.rfind(root.path(), 0) == 0) dir = "<C>" + dir.substr(root.path().size());
        EXPECT_EQ(dir, c.hostDir);
        EXPECT_EQ(parsed.pattern, c.pattern);
    }
}

TEST(WildcardMatchTest, DosPatterns) {
    struct Case {
        const char* pattern;
        const char* name;
        bool matches;
    };
    // A final ".*" also accepts a name without a dot, so "cd1*.*" matches CD1, while "*.lst"
    // insists on its dot and refuses "lst". A "?" stands for exactly one character: cd7 fits
    // "cd?", cd and cd10 do not. For "a*b*c" and aXbYbZc the second "*" takes "YbZ".
    const Case cases[] = {
        {"cd1*.lst", "cd1.lst", true},
        {"cd1*.lst", "CD1234.LST", true},
        {"CD1*.LST", "cd1.lst.bak", false},
        {"cd1*.lst", "cd2.lst", false},
        {"cd?.lst", "cd7.lst", true},
        {"cd?.lst", "cd.lst", false},
        {"cd?.lst", "cd10.lst", false},
        {"*.*", "README", true},
        {"*.*", "a.b.c", true},
        {"*.*", ".hidden", true},
        {"*", "anything.at.all", true},
        {"cd1*.*", "CD1", true},
        {"*.lst", "lst", false},
        {"a*b*c", "aXbYbZc", true},
        {"a*b*c", "aXbYbZ", false},
        {"exact", "EXACT", true},
        {"exact", "exact2", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " / " + c.name);
        EXPECT_EQ(WildcardMatch(c.pattern, c.name), c.matches);
    }
}

TEST_F(HostNamesTest, ListingsGiveEachEntryThatPassesTheFilterOnce) {
    ::symlink("readme.txt", root.Path("Site/link").c_str());
    struct Case {
        HostEntryFilter filter;
        // A link counts as true even though it is not followed here. The directory Lists is the
        // false one.
        std::map<std::string, bool> expected;   // name -> regular file or link
    };
    // Both kinds of filter ignore letter case. A whole filter must cover the full name, so "MIX"
    // finds nothing, while "mI" as a prefix finds all three spellings of mixed.
    const Case cases[] = {
        {{"", false}, {{"Lists", false}, {"MiXeD", true}, {"Mixed", true}, {"link", true}, {"mixed", true}, {"readme.txt", true}}},
        {{"MIXED", true}, {{"MiXeD", true}, {"Mixed", true}, {"mixed", true}}},
        {{"MIX", true}, {}},
        {{"mI", false}, {{"MiXeD", true}, {"Mixed", true}, {"mixed", true}}},
        {{"README.", false}, {{"readme.txt", true}}},
        {{"nothing", true}, {}},
    };
    const HostName site = HostDirectoryOf(ParseDosName("C:\\SITE"));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.filter.text) + (c.filter.whole ? " whole" : " prefix"));
        std::vector<HostEntry> entries;
        ASSERT_EQ(HostListDirectory(site, c.filter, &entries), 0);
        std::map<std::string, bool> seen;
        for (const HostEntry& entry : entries) {
            seen[entry.name] = entry.kind == HostEntryKind::File || entry.kind == HostEntryKind::Link;
        }
        // The map would swallow a name listed twice, so the number of entries is compared as well.
        EXPECT_EQ(entries.size(), c.expected.size());
        EXPECT_EQ(seen, c.expected);
    }
    std::vector<HostEntry> entries;
    // A missing directory is reported as a missing path by the listing itself, not as an empty
    // result.
    EXPECT_EQ(HostListDirectory(HostDirectoryOf(ParseDosName("C:\\MISSING")), {}, &entries), ErrPathNotFound);
}

}  // namespace
