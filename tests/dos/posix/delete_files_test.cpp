// Deleting by pattern: what matches, what is never deleted, refusals, and
// the service that ends the run on failure.
#include "dos/delete_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "dos/error_stop.h"
#include "dos/file_handles.h"
#include "dos/wildcard.h"
#include "host/error_numbers.h"
#include "host/names.h"
#include "support/scratch_dir.h"
#include "support/unprivileged.h"

namespace {

// The names in a host directory.
std::set<std::string> Names(const std::string& dir) {
    const std::vector<std::string> names = NamesInDirectory(dir);
    return {names.begin(), names.end()};
}

// Makes drive C the given directory, holding target.dat and Lists with
// files, a directory and links to a file, to the directory and to nothing.
void MakeListsTree(const ScratchDir& dir) {
    ::setenv("DOS_DRIVE_C", dir.path().c_str(), 1);
    dir.MakeDir("Lists/cd1dir.lst");
    for (const char* name : {"cd1.lst", "CD10.LST", "cd2.lst", "cd1.txt", "CD1"}) {
        dir.WriteFile(std::string("Lists/") + name, name);
    }
    dir.WriteFile("target.dat", "target");
    EXPECT_EQ(::symlink("../target.dat", dir.Path("Lists/cd1link.lst").c_str()), 0);
    EXPECT_EQ(::symlink("cd1dir.lst", dir.Path("Lists/cd1dirlink.lst").c_str()), 0);
    EXPECT_EQ(::symlink("nowhere", dir.Path("Lists/cd1dangling.lst").c_str()), 0);
}

class DeleteFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        MakeListsTree(root);
    }
    void TearDown() override { ::unsetenv("DOS_DRIVE_C"); }

    ScratchDir root;
};

const std::set<std::string> AllInLists = {"cd1dir.lst", "cd1.lst",   "CD10.LST",         "cd2.lst",
                                          "cd1.txt",    "CD1",       "cd1link.lst",      "cd1dirlink.lst",
                                          "cd1dangling.lst"};

TEST_F(DeleteFilesTest, MatchesIgnoringCaseFilesAndLinksOnly) {
    struct Case {
        const char* pattern;
        int result;
        std::set<std::string> left;
    };
    const Case cases[] = {
        {"C:\\LISTS\\cd1*.lst", 0, {"cd1dir.lst", "cd2.lst", "cd1.txt", "CD1"}},
        {"C:\\lists\\CD?.LST", 0, {"cd1dir.lst", "CD10.LST", "cd1.txt", "CD1", "cd1link.lst", "cd1dirlink.lst",
                                   "cd1dangling.lst"}},
        {"c:/Lists/*.*", 0, {"cd1dir.lst"}},
        {"C:\\LISTS\\", 0, {"cd1dir.lst"}},   // an empty last component is every name
        {"C:\\LISTS\\CD1", 0, {"cd1dir.lst", "cd1.lst", "CD10.LST", "cd2.lst", "cd1.txt", "cd1link.lst",
                               "cd1dirlink.lst", "cd1dangling.lst"}},
        {"C:\\LISTS\\cd3*.lst", ErrFileNotFound, AllInLists},
        {"C:\\LISTS\\cd1dir.lst", ErrFileNotFound, AllInLists},   // directories never match
        {"C:\\NOPE\\*.*", ErrPathNotFound, AllInLists},
        {"C:\\LISTS\\CD1\\*.*", ErrPathNotFound, AllInLists},   // through a file
        {"C:\\LI*\\*.*", ErrBadFileName, AllInLists},
    };
    for (const Case& c : cases) {
        for (bool stop : {true, false}) {
            SCOPED_TRACE(std::string(c.pattern) + (stop ? " stopping" : " passing over"));
            ScratchDir fresh;   // each case on its own copy of the tree
            MakeListsTree(fresh);

            EXPECT_EQ(DeleteMatchingFiles(c.pattern, stop), c.result);
            EXPECT_EQ(Names(fresh.Path("Lists")), c.left);
            EXPECT_EQ(fresh.ReadFile("target.dat"), "target");   // a link goes, never its target
        }
    }
}

// A file goes exactly when the wildcard rule matches it, a trailing ".*"
// included: "x.*" takes "x". No test of a name's beginning may turn a match
// away before the rule sees it.
TEST_F(DeleteFilesTest, AFileGoesExactlyWhenItMatches) {
    const std::string files[] = {"x", "X.TXT", "xy", "x.", "a.b", "a.b.c", "cd1.lst", "CD1", "cd12", "xx", "cd11"};
    const std::string patterns[] = {"x.*", "X.*", "*.", "x.", "*.*", "cd1*.*", "?.*", "a.b.*", "xy", "cd1.*",
                                    "cd1*", "CD1*1", "x*x", "*.LST", "a*c", "cd1*.lst"};
    for (const std::string& pattern : patterns) {
        SCOPED_TRACE(pattern);
        ScratchDir fresh;
        ::setenv("DOS_DRIVE_C", fresh.path().c_str(), 1);
        fresh.MakeDir("Trash");
        for (const std::string& file : files) fresh.WriteFile("Trash/" + file, file);
        const int result = DeleteMatchingFiles("C:\\TRASH\\" + pattern, false);
        bool any = false;
        for (const std::string& file : files) {
            SCOPED_TRACE(file);
            const bool matches = WildcardMatch(pattern, file);
            any = any || matches;
            EXPECT_NE(fresh.Exists("Trash/" + file), matches);
        }
        EXPECT_EQ(result, any ? ErrNone : ErrFileNotFound);
    }
}

// "<head>*" takes exactly the names that begin with the head ignoring ASCII
// case, at every length of head up to and past the bytes a listing may
// compare at once. The names differ from the head in one byte at each place,
// in its case bit (a match only where that byte is a letter: "@" is not "`",
// "[" is not "{") or in another bit, or are one byte short of it.
TEST_F(DeleteFilesTest, AHeadAndAStarTakeTheNamesThatBeginWithTheHead) {
    const std::string longest = "aBcD@fGhIjK[mNoPq";
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    const auto isLetter = [&](char c) { return lower(c) >= 'a' && lower(c) <= 'z'; };
    const auto caseBitFlipped = [](std::string text, std::size_t at) {
        text[at] = static_cast<char>(text[at] ^ 0x20);
        return text;
    };
    for (std::size_t length = 0; length <= longest.size(); ++length) {
        const std::string head = longest.substr(0, length);
        std::string pattern = head;
        for (std::size_t i = 0; i < length; ++i)
            if (isLetter(head[i])) pattern = caseBitFlipped(pattern, i);
        SCOPED_TRACE("C:\\T\\" + pattern + "*");
        std::set<std::string> names = {head + "x", head + ".lst"};
        if (length >= 1) names.insert(head);
        if (length >= 2) names.insert(head.substr(0, length - 1));
        for (std::size_t i = 0; i < length; ++i) {
            names.insert(caseBitFlipped(head, i) + "x");
            std::string other = head;
            other[i] = static_cast<char>(other[i] ^ 0x01);
            names.insert(other + "x");
        }

        ScratchDir fresh;
        ::setenv("DOS_DRIVE_C", fresh.path().c_str(), 1);
        fresh.MakeDir("T");
        for (const std::string& name : names) fresh.WriteFile("T/" + name, name);
        std::set<std::string> left;
        for (const std::string& name : names) {
            bool begins = name.size() >= head.size();
            for (std::size_t i = 0; begins && i < head.size(); ++i) begins = lower(name[i]) == lower(head[i]);
            if (!begins) left.insert(name);
        }
        ASSERT_LT(left.size(), names.size());
        EXPECT_EQ(DeleteMatchingFiles("C:\\T\\" + pattern + "*", false), ErrNone);
        EXPECT_EQ(Names(fresh.Path("T")), left);
    }
}

TEST_F(DeleteFilesTest, NinePatternsInOneDirectory) {
    for (int n = 1; n <= 30; ++n) root.WriteFile("Lists/cd" + std::to_string(n) + ".lst", "x");
    for (int digit = 1; digit <= 9; ++digit) {
        SCOPED_TRACE(digit);
        const int result = DeleteMatchingFiles("C:\\LISTS\\CD" + std::to_string(digit) + "*.LST", false);
        EXPECT_EQ(result, 0);
    }
    EXPECT_EQ(Names(root.Path("Lists")), (std::set<std::string>{"cd1dir.lst", "cd1.txt", "CD1"}));
    EXPECT_EQ(DeleteMatchingFiles("C:\\LISTS\\CD1*.LST", false), ErrFileNotFound);
}

// The names `spared` answers for stay: as spelt, and a spelling in other
// letter case only while no entry is spelt as the spared name (a file system
// that ignores case keeps the old spelling of an entry a rename replaced).
TEST_F(DeleteFilesTest, SparedNamesStayInEitherCaseUnlessSpeltExactlyBeside) {
    root.WriteFile("Lists/CD3.LST", "old");    // beside cd3.lst: an old list of its own
    root.WriteFile("Lists/cd3.lst", "new");
    root.WriteFile("Lists/CD4.LST", "new");    // alone: the spared cd4.lst, spelt as before
    root.WriteFile("Lists/cd5.lst", "old");    // not spared
    const std::set<std::string> spared = {"cd2.lst", "cd3.lst", "cd4.lst"};
    const auto isSpared = [&](std::string_view name) { return spared.contains(std::string(name)); };
    for (int digit = 1; digit <= 9; ++digit)
        DeleteMatchingFiles("C:\\LISTS\\CD" + std::to_string(digit) + "*.LST", false, isSpared);
    EXPECT_EQ(Names(root.Path("Lists")),
              (std::set<std::string>{"cd1dir.lst", "cd1.txt", "CD1", "cd2.lst", "cd3.lst", "CD4.LST"}));
}

// Patterns one after another in one directory, as the purge and the
// removal of empty lists give them: each is still taken as itself. The
// drive's root is the environment's at each, a last component holding a
// separator names another directory, and one holding a NUL is refused.
TEST_F(DeleteFilesTest, EachOfAPatternsSuccessorsIsTakenAsItself) {
    ScratchDir other;
    MakeListsTree(other);
    root.MakeDir("Lists/Sub");
    root.WriteFile("Lists/Sub/cd2.lst", "sub");
    root.WriteFile("Lists/Sub/cd3.lst", "sub");
    struct Step {
        const char* driveC;   // "root", "other" or "" (unset)
        std::string pattern;
        int result;
    };
    const Step steps[] = {
        {"root", "C:\\LISTS\\cd1.lst", ErrNone},
        {"other", "C:\\LISTS\\cd2.lst", ErrNone},
        {"", "C:\\LISTS\\cd10.lst", ErrDriveNotAvailable},
        {"root", "C:\\LISTS\\Sub\\cd2.lst", ErrNone},
        {"root", "C:\\LISTS\\Sub\\cd2.lst", ErrFileNotFound},
        {"root", std::string("C:\\LISTS\\Sub\\cd2.lst\0", 22), ErrBadFileName},
        {"root", "C:\\LISTS\\cd2.lst", ErrNone},
        {"root", "C:\\LISTS\\Sub/cd3.lst", ErrNone},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(std::string(step.driveC) + " " + step.pattern);
        if (*step.driveC == '\0') {
            ::unsetenv("DOS_DRIVE_C");
        } else {
            ::setenv("DOS_DRIVE_C", (std::string(step.driveC) == "root" ? root : other).path().c_str(), 1);
        }
        EXPECT_EQ(DeleteMatchingFiles(step.pattern, true), step.result);
    }
    EXPECT_EQ(Names(root.Path("Lists")), (std::set<std::string>{"cd1dir.lst", "CD10.LST", "cd1.txt", "CD1", "cd1link.lst",
                                                                "cd1dirlink.lst", "cd1dangling.lst", "Sub"}));
    EXPECT_TRUE(Names(root.Path("Lists/Sub")).empty());
    EXPECT_EQ(Names(other.Path("Lists")), (std::set<std::string>{"cd1dir.lst", "cd1.lst", "CD10.LST", "cd1.txt", "CD1",
                                                                 "cd1link.lst", "cd1dirlink.lst", "cd1dangling.lst"}));
}

// Where permissions bite (as user 65534 when the tests run as root): Lists
// and its files belong to that user, and one file, the third in the
// directory's order, is read-only.
class ReadOnlyDeleteTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("DOS_DRIVE_C", root.path().c_str(), 1);
        lists = root.MakeDir("Lists");
        for (int n = 1; n <= 5; ++n) root.WriteFile("Lists/cd" + std::to_string(n) + ".lst", "x");
        GiveToUnprivileged(root.path().c_str());
        GiveToUnprivileged(lists.c_str());
        order = NamesInDirectory(lists);
        for (const std::string& name : order) GiveToUnprivileged((lists + "/" + name).c_str());
        ASSERT_EQ(order.size(), 5u);
        readOnly = order[2];
        ::chmod((lists + "/" + readOnly).c_str(), 0444);
    }
    void TearDown() override { ::unsetenv("DOS_DRIVE_C"); }

    ScratchDir root;
    std::string lists;
    std::vector<std::string> order;   // the directory's own order
    std::string readOnly;
};

TEST_F(ReadOnlyDeleteTest, TheFirstRefusalStopsTheDeletion) {
    const int status = RunUnprivileged([] { return DeleteMatchingFiles("C:\\LISTS\\CD*.LST", true); });
    ASSERT_NE(status, -1) << "cannot run as user " << UnprivilegedId;
    EXPECT_EQ(status, ErrAccessDenied);
    // The matches before the read-only file are gone, it and those after stay.
    EXPECT_EQ(Names(lists), (std::set<std::string>{order[2], order[3], order[4]}));
}

TEST_F(ReadOnlyDeleteTest, PassingOverRefusalsDeletesTheRest) {
    const int status = RunUnprivileged([] { return DeleteMatchingFiles("C:\\LISTS\\CD*.LST", false); });
    ASSERT_NE(status, -1) << "cannot run as user " << UnprivilegedId;
    EXPECT_EQ(status, ErrAccessDenied);
    EXPECT_EQ(Names(lists), (std::set<std::string>{readOnly}));
}

TEST_F(ReadOnlyDeleteTest, ARootUserMayDeleteWhatIsReadOnlyForOthers) {
    if (!RunningAsRoot()) GTEST_SKIP() << "about what root itself may do: runs only as root";
    EXPECT_EQ(DeleteMatchingFiles("C:\\LISTS\\CD*.LST", true), 0);
    EXPECT_TRUE(Names(lists).empty());
}

TEST_F(ReadOnlyDeleteTest, AnUnlinkThatFailsIsARefusal) {
    // Writable files in a directory the user may not change.
    ::chmod((lists + "/" + readOnly).c_str(), 0644);
    ASSERT_EQ(::chmod(lists.c_str(), 0555), 0);
    const int status = RunUnprivileged([] { return DeleteMatchingFiles("C:\\LISTS\\CD1.LST", true); });
    ASSERT_NE(status, -1) << "cannot run as user " << UnprivilegedId;
    EXPECT_EQ(status, ErrAccessDenied);
    EXPECT_EQ(Names(lists).size(), 5u);
}

std::optional<RunEnded> EndOf(std::string_view pattern) {
    try {
        DeleteFiles(pattern);
    } catch (const RunEnded& ended) {
        return ended;
    }
    return std::nullopt;
}

TEST_F(DeleteFilesTest, TheServiceEndsTheRunOnFailure) {
    struct Case {
        std::string pattern;
        int error;   // 0: returns
        std::set<std::string> left;
    };
    const std::string cutAfter256 = "C:\\LISTS\\cd1" + std::string(256 - 12, '*') + "Q";
    const Case cases[] = {
        {"", ErrServiceLacks, AllInLists},
        {"C:\\LISTS\\cd3.lst", ErrFileNotFound, AllInLists},
        {"C:\\MISSING\\cd1.lst", ErrPathNotFound, AllInLists},
        {"C:\\LISTS\\cd1.LST", 0, {"cd1dir.lst", "CD10.LST", "cd2.lst", "cd1.txt", "CD1", "cd1link.lst",
                                   "cd1dirlink.lst", "cd1dangling.lst"}},
        // Without the cut, nothing ends in "Q".
        {cutAfter256, 0, {"cd1dir.lst", "cd2.lst"}},
        // "*.*" is appended: dotless names go too.
        {"C:\\LISTS\\", 0, {"cd1dir.lst"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern.size() > 40 ? std::to_string(c.pattern.size()) + " characters" : c.pattern);
        ScratchDir fresh;
        MakeListsTree(fresh);

        const std::optional<RunEnded> ended = EndOf(c.pattern);
        if (c.error == 0) {
            EXPECT_FALSE(ended.has_value());
        } else {
            ASSERT_TRUE(ended.has_value());
            EXPECT_EQ(ended->errorNumber, c.error);
        }
        EXPECT_EQ(Names(fresh.Path("Lists")), c.left);
    }
}

TEST_F(DeleteFilesTest, DriveAloneMeansItsRoot) {
    root.WriteFile("a.lst", "a");
    root.WriteFile("B", "b");
    EXPECT_FALSE(EndOf("C:").has_value());
    EXPECT_EQ(Names(root.path()), (std::set<std::string>{"Lists"}));
    EXPECT_EQ(Names(root.Path("Lists")), AllInLists);
}

}  // namespace
