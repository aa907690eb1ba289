// The whole program in temporary site directories, in line mode: what it
// prints, its exit status, and the lists it leaves.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>

#include "support/run_program.h"
#include "support/site_fixture.h"

namespace {

// Runs the romlist program in a temporary site directory and checks its exit status, its two
// output streams and the files it leaves. A test fills a TestSite with romlist.cfg, FAREA.DAT and
// old lists, passes it to RunIn, and then reads the site back. RunIn takes the ProgramRun by value
// and overwrites its directory, so a caller sets only arguments, environment or a shared log.
// Tables of cases build a new site for each case where the run could change files, so no case sees
// the lists of another. Old lists holding "old" serve as tell-tales: their bytes show whether a
// run replaced, removed or left them.
ProgramResult RunIn(const TestSite& site, ProgramRun run = {}) {
    run.directory = site.Root().string();
    return RunRomlist(run);
}

// Matches the error report of a line-mode run: "\nError N at pgm-ctr: P\n",
// with the platform's line ends.
::testing::AssertionResult EndsWithReport(const std::string& out, int number) {
    // The expression wants a line end before "Error", and a position that does not begin with 0,
    // so a report of position 0 fails. The position itself is left open, since it differs with the
    // place of the failure.
    std::smatch m;
    std::regex report(LineEnd + ("Error " + std::to_string(number) + " at pgm-ctr: ([1-9][0-9]*)") + LineEnd + "$");
    if (std::regex_search(out, m, report)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "no report of error " << number << " at the end of: " << out;
}

TEST(Run, WorkedExampleLeavesTheListsOfCdsWithRecords) {
    TestSite site;
    site.WriteConfig("BASE", "LISTS", "3");
    // Each number is the CD of one record, and records count from 1. Records 2 and 3 name CD 2 and
    // record 4 names CD 3, hence "2, 3" and "4" in the lists. Record 1 names CD 0 and record 5
    // names CD 7, above the count of 3, so neither gets a list, and CD 1 without records gets no
    // file.
    site.WriteDatabase({0, 2, 2, 3, 7});
    site.MakeDir("LISTS");

    ProgramResult r = RunIn(site);

    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_EQ(r.out, NormalRunOutput(3));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(site.List("LISTS"), (std::vector<std::string>{"cd2.lst", "cd3.lst"}));
    EXPECT_EQ(site.ReadFile("LISTS/cd2.lst"), "2\r\n3\r\n");
    EXPECT_EQ(site.ReadFile("LISTS/cd3.lst"), "4\r\n");
}

TEST(Run, ListOfRecordsThreeAndSeventeenIsSevenBytes) {
    TestSite site;
    // Index 2 is record 3 and index 16 is record 17. The list is then "3" with CR LF, 3 bytes, and
    // "17" with CR LF, 4 bytes: 7 together, with no padding and no end mark.
    std::vector<std::int16_t> cds(17, 0);
    cds[2] = 2;
    cds[16] = 2;
    site.WriteConfig("BASE", "LISTS", "2");
    site.WriteDatabase(cds);
    site.MakeDir("LISTS");

    ASSERT_EQ(RunIn(site).exitStatus, 0);
    // The bytes are spelled out because a list has CR LF line ends on every platform, unlike the
    // console output, which is compared through LineEnd.
    EXPECT_EQ(site.ReadFile("LISTS/cd2.lst"), std::string("\x33\x0D\x0A\x31\x37\x0D\x0A", 7));
    EXPECT_FALSE(site.Exists("LISTS/cd1.lst"));
}

TEST(Run, PurgeRemovesOldListsWhateverTheirCaseAndKeepsOtherFiles) {
    TestSite site;
    site.WriteConfig("BASE", "LISTS", "3");
    site.WriteDatabase({1});
    // The names mark the edges of the purge: "cd", a digit from 1 to 9, anything, then ".lst", in
    // any case. So cd1old.lst goes, and cd12.lst and cd9999.lst go although the count is 3, while
    // cd0.lst, cd05.lst and cd.lst stay for want of a first digit from 1 to 9.
    for (const char* name : {"cd1.lst", "cd2.lst", "cd12.lst", "cd9999.lst", "cd1old.lst", "CD4.LST",
                             "Cd5.Lst", "cd0.lst", "cd05.lst", "cd.lst", "cd1.txt", "notes.txt"})
        site.WriteFile(std::string("LISTS/") + name, "old\r\n");
    site.MakeDir("LISTS/cd7.lst");                        // a directory is never deleted

    ASSERT_EQ(RunIn(site).exitStatus, 0);
    // The cd1.lst here is the new one, written for record 1 after the old was purged; only its
    // content, checked next, tells the two apart.
    EXPECT_EQ(site.List("LISTS"), (std::vector<std::string>{"cd.lst", "cd0.lst", "cd05.lst", "cd1.lst",
                                                             "cd1.txt", "cd7.lst", "notes.txt"}));
    EXPECT_EQ(site.ReadFile("LISTS/cd1.lst"), "1\r\n");
}

TEST(Run, AListWrittenAfterThePurgeOutlivesTheRemovalOfLaterEmptyLists) {
    // The purge of cd9*.lst takes the old cd9.lst; CD 9's new list must not
    // be taken again when the empty lists after it are removed.
    TestSite site;
    site.WriteConfig("BASE", "LISTS", "12");
    // Record 1 names CD 9 and record 2 names CD 11, so CDs 10 and 12 are empty ones that follow a
    // written list. The old cd12.lst has to go without taking cd11.lst, whose name also begins
    // with cd1.
    site.WriteDatabase({9, 11});
    for (const char* name : {"cd9.lst", "cd11.lst", "cd12.lst"}) site.WriteFile(std::string("LISTS/") + name, "old\r\n");

    ASSERT_EQ(RunIn(site).exitStatus, 0);
    // The names are compared in text order, not by number, so cd11.lst comes before cd9.lst.
    EXPECT_EQ(site.List("LISTS"), (std::vector<std::string>{"cd11.lst", "cd9.lst"}));
    EXPECT_EQ(site.ReadFile("LISTS/cd9.lst"), "1\r\n");
    EXPECT_EQ(site.ReadFile("LISTS/cd11.lst"), "2\r\n");
}

// The whole host path of a name under the site, as a message gives it.
std::string HostPathIn(const TestSite& site, const std::string& relative) {
    // make_preferred turns the slashes into the platform's own separator; without it the expected
    // path would mix both kinds on Windows and not equal the one in the message.
    return (site.Root() / std::filesystem::path(relative).make_preferred()).string();
}

// A missing FAREA.DAT stops the run, changing no list, and is not created; one
// without a whole record runs, and says why no CD has a list.
TEST(Run, MissingDatabaseStopsTheRunAndEmptyOneIsTold) {
    struct Case {
        const char* what;
        // A null pointer and an empty string are different cases: no file stops the run with 53, a
        // file of 0 bytes lets it finish with 0.
        const char* database;   // FAREA.DAT's bytes; nullptr for none
        int status;
        std::string words;      // standard error without "romlist: " and the line end
    };
    const Case cases[] = {
        {"missing", nullptr, 53,
         "error 53: file not found: BASE\\MWORK\\FAREA.DAT (there is none at <BASE/MWORK/FAREA.DAT>; copy the "
         "site's FAREA.DAT there, or correct the base directory on line 1 of romlist.cfg)"},
        {"empty", "", 0, "BASE\\MWORK\\FAREA.DAT holds no record (it is empty), so no CD has a list"},
        {"shorter than a record", "partial", 0,
         "BASE\\MWORK\\FAREA.DAT holds no record (its 7 bytes are less than one record of 4096), so no CD has a list"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestSite site;
        site.WriteConfig("BASE", "LISTS", "2");
        // The directory is made even when the file is not, because a missing directory would give
        // error 76, path not found, instead of 53.
        site.MakeDir("BASE/MWORK");
        if (c.database != nullptr) site.WriteFile("BASE/MWORK/FAREA.DAT", c.database);
        site.WriteFile("LISTS/cd1.lst", "old\r\n");

        ProgramResult r = RunIn(site);
        EXPECT_EQ(r.exitStatus, c.status);
        std::string words = c.words;
        // The site's path is known only once the TestSite exists, so the table holds a placeholder
        // of 22 characters, brackets included, which is replaced here. The cases without it pass
        // through unchanged.
        if (const std::size_t at = words.find("<BASE/MWORK/FAREA.DAT>"); at != std::string::npos) {
            words.replace(at, 22, HostPathIn(site, "BASE/MWORK/FAREA.DAT"));
        }
        EXPECT_EQ(r.err, "romlist: " + words + LineEnd);
        if (c.database == nullptr) {
            EXPECT_TRUE(EndsWithReport(r.out, 53));
            EXPECT_EQ(site.List("LISTS"), (std::vector<std::string>{"cd1.lst"}));
            EXPECT_EQ(site.ReadFile("LISTS/cd1.lst"), "old\r\n");
            // Still empty after the run: opening a missing database must not leave a new, empty
            // FAREA.DAT, which the next run would accept as a database without records.
            EXPECT_TRUE(site.List("BASE/MWORK").empty());
        } else {
            EXPECT_EQ(r.out, NormalRunOutput(2));
            // A database without a whole record still counts as a normal run, so the old cd1.lst
            // is purged and nothing takes its place.
            EXPECT_TRUE(site.List("LISTS").empty());
            EXPECT_EQ(site.ReadFile("BASE/MWORK/FAREA.DAT"), c.database);
        }
    }
}

// The words of a stop tell the likely mistake and its cure.
TEST(Run, TheWordsOfAStopTellTheMistake) {
    // The closing parenthesis at the end matches the one that each case using this text opens
    // before it.
    const std::string threeLines =
        "it needs three lines, each ended by CR LF: the base directory, the list directory and the number of CDs)";
    struct Case {
        const char* what;
        const char* config;   // romlist.cfg's bytes; nullptr for none, "/" for a directory
        int status;
        std::string words;    // standard error without "romlist: " and the line end
        bool atTheLists = false;   // the stop came at a list: no list was changed, and stderr says so
    };
    const Case cases[] = {
        {"no romlist.cfg", nullptr, 53,
         "error 53: file not found: romlist.cfg (there is none at <romlist.cfg>; start romlist in the site "
         "directory, the one that holds romlist.cfg)"},
        {"an empty romlist.cfg", "", 62, "error 62: input past end: romlist.cfg (romlist.cfg is empty; " + threeLines},
        {"two lines", "BASE\r\nLISTS\r\n", 62,
         "error 62: input past end: romlist.cfg (romlist.cfg ends before line 3; " + threeLines},
        {"LF line ends", "BASE\nLISTS\n2\n", 62,
         "error 62: input past end: romlist.cfg (its lines end in LF alone, and a line ends only at CR, as on DOS: "
         "save romlist.cfg with CR LF line ends)"},
        {"romlist.cfg a directory", "/", 75,
         "error 75: access denied: romlist.cfg (romlist.cfg here is a directory, not the site's file)"},
        {"a space after the base directory", "BASE \r\nLISTS\r\n2\r\n", 76,
         "error 76: path not found: BASE \\MWORK\\FAREA.DAT (line 1 of romlist.cfg ends in a space, after \"BASE\", "
         "which is part of the name: remove it)"},
        {"two spaces after the list directory", "BASE\r\nLISTS  \r\n2\r\n", 76,
         "error 76: path not found: LISTS  \\cd1.lst (line 2 of romlist.cfg ends in 2 spaces, after \"LISTS\", which "
         "is part of the name: remove it)",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestSite site;
        // Null has to be tested first, since a std::string must not be built from a null pointer.
        // The branch is empty on purpose: the site then has no romlist.cfg.
        if (c.config == nullptr) {
        } else if (std::string(c.config) == "/") {
            site.MakeDir("romlist.cfg");
        } else {
            site.WriteConfigBytes(c.config);
        }
        // A good database with a record for CD 1 leaves romlist.cfg as the only cause of a stop,
        // and lets the case with a wrong list directory get as far as cd1.lst.
        site.WriteDatabase({1, 2});
        site.WriteFile("LISTS/cd1.lst", "old\r\n");

        ProgramResult r = RunIn(site);
        EXPECT_EQ(r.exitStatus, c.status);
        std::string words = c.words;
        if (const std::size_t at = words.find("<romlist.cfg>"); at != std::string::npos) {
            words.replace(at, 13, HostPathIn(site, "romlist.cfg"));
        }
        // The whole of standard error is compared, so the line about unchanged lists must appear
        // when the stop came at a list and must be absent when it came earlier.
        EXPECT_EQ(r.err, "romlist: " + words + LineEnd +
                             (c.atTheLists ? "romlist: no list was changed" + std::string(LineEnd) : std::string()));
        EXPECT_EQ(site.ReadFile("LISTS/cd1.lst"), "old\r\n");
    }
}

// With standard output and error in one log, the report has its own line
// and the words follow on the next.
TEST(Run, InOneLogTheReportAndItsWordsAreTwoLines) {
    TestSite site;
    site.WriteConfig("Q:\\BASE", "LISTS", "2");
    ProgramRun run;
    // The empty value overrides any DOS_DRIVE_Q of the environment the tests run in, which could
    // otherwise lead Q: to a real directory.
    run.environment = {{"DOS_DRIVE_Q", ""}};
    run.sharedLog = true;
    const ProgramResult r = RunIn(site, run);
    EXPECT_EQ(r.exitStatus, 68);
    // Both streams are in r.out here, so the pattern also checks their order: it fails if the
    // words on standard error reach the log before the report on standard output.
    EXPECT_TRUE(std::regex_search(r.out, std::regex(LineEnd + std::string("Error 68 at pgm-ctr: [1-9][0-9]*") + LineEnd +
                                                    "romlist: error 68: drive not available: Q:")))
        << r.out;
}

// romlist.cfg saved as "UTF-8 with BOM": the mark is no part of the base
// directory, and a name in UTF-8 finds the directory it spells.
TEST(Run, AByteOrderMarkBeforeTheBaseDirectoryIsSkipped) {
    TestSite site;
    // The literal is split after the mark because a hex escape takes in every hex digit that
    // follows: joined, the B and A of BASE would become part of the last byte.
    site.WriteConfigBytes("\xef\xbb\xbf" "BASE\r\nLIST\u00dc\r\n3\r\n");
    site.WriteDatabase({0, 2, 2, 3, 7});
    const std::filesystem::path lists = site.Root() / std::filesystem::path(u8"LIST\u00dc");
    std::filesystem::create_directory(lists);

    ProgramResult r = RunIn(site);
    EXPECT_EQ(r.exitStatus, 0) << r.out << r.err;
    EXPECT_EQ(r.out, NormalRunOutput(3));
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(std::filesystem::exists(lists / "cd2.lst"));
    EXPECT_TRUE(std::filesystem::exists(lists / "cd3.lst"));
}

TEST(Run, TrailingPartialRecordIsNotScanned) {
    TestSite site;
    site.WriteConfig("BASE", "LISTS", "2");
    site.WriteDatabase({2, 2});
    std::string bytes = site.ReadFile("BASE/MWORK/FAREA.DAT");
    // Two records of 4096 bytes are cut to 8191, one byte short of the second's end. 8191 / 4096
    // gives 1 whole record, so the list holds record 1 alone although both were written for CD 2.
    site.WriteFile("BASE/MWORK/FAREA.DAT", bytes.substr(0, 4096 + 4095));
    site.MakeDir("LISTS");

    ASSERT_EQ(RunIn(site).exitStatus, 0);
    EXPECT_EQ(site.ReadFile("LISTS/cd2.lst"), "1\r\n");
}

TEST(Run, ListDirectoryNamesAsConfigured) {
    struct Case {
        const char* listDir;
        const char* listPath;   // where cd1.lst lands, relative to the site
    };
    const Case cases[] = {
        {"LISTS\\", "LISTS/cd1.lst"},          // a trailing backslash doubles the separator
        {"lists", "LISTS/cd1.lst"},            // an existing directory is found whatever its case
        {"C:\\LISTS", "LISTS/cd1.lst"},        // a drive letter through DOS_DRIVE_C
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.listDir);
        TestSite site;
        site.WriteConfig("BASE", c.listDir, "1");
        site.WriteDatabase({1});
        site.MakeDir(std::filesystem::path(c.listPath).parent_path().string());
        // This file matches the purge but not the name of a new list, so its removal shows that
        // the purge goes to the same directory as the writing.
        site.WriteFile(std::filesystem::path(c.listPath).parent_path().string() + "/cd1old.lst", "old\r\n");

        ProgramRun run;
        // Set for all the cases, but only the one with a drive letter uses it: C:\LISTS becomes
        // LISTS under the site.
        run.environment = {{"DOS_DRIVE_C", site.Root().string()}};
        ProgramResult r = RunIn(site, run);
        EXPECT_EQ(r.exitStatus, 0) << r.out << r.err;
        EXPECT_EQ(site.ReadFile(c.listPath), "1\r\n");
        EXPECT_EQ(site.List(std::filesystem::path(c.listPath).parent_path().string()),
                  (std::vector<std::string>{"cd1.lst"}));
    }
}

TEST(Run, InvalidCdCountTouchesNoOtherFile) {
    // The count is rounded to a whole number, halves to the even one, before it is checked against
    // 1 to 9999. So 9999.5 becomes 10000 and 0.5 becomes 0, both refused. An empty third line is
    // an invalid count with status 1, not the error 62 of a line that is missing.
    for (const char* count : {"0", "-1", "10000", "9999.5", "0.5", "70000", "twelve", ""}) {
        SCOPED_TRACE(count);
        TestSite site;
        site.WriteConfig("BASE", "LISTS", count);
        site.WriteFile("LISTS/cd1.lst", "old\r\n");

        ProgramResult r = RunIn(site);
        EXPECT_EQ(r.exitStatus, 1);
        EXPECT_EQ(r.out, "INVALID ROMLIST.CFG FILE!!!" + std::string(LineEnd));
        EXPECT_NE(r.err.find("romlist.cfg"), std::string::npos) << r.err;
        EXPECT_EQ(site.ReadFile("LISTS/cd1.lst"), "old\r\n");
        // The site has no database, so reaching it would give error 76. Status 1 therefore shows
        // that the count is checked before FAREA.DAT is opened, and this line that no directory
        // was made for it.
        EXPECT_FALSE(site.Exists("BASE"));
    }
}

TEST(Run, ValidCdCounts) {
    struct Case {
        const char* line3;
        int cdCount;
    };
    // The count is the number at the start of the line: text after it is ignored, as in "12 CDs",
    // and leading spaces, a plus sign, &H for hexadecimal and an exponent are accepted. Both 1.5
    // and 2.5 give 2, as halves round to the even number.
    const Case cases[] = {{"1", 1}, {"12 CDs", 12}, {"+3", 3}, {"  3", 3}, {"3.4", 3},
                          {"2.5", 2}, {"1.5", 2}, {"&H10", 16}, {"1E1", 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line3);
        TestSite site;
        site.WriteConfig("BASE", "LISTS", c.line3);
        // Without records the run still goes through every CD, so the number of progress lines
        // shows the count it took. Standard error is not compared, as it carries the note about
        // the empty database.
        site.WriteDatabase({});
        site.MakeDir("LISTS");
        ProgramResult r = RunIn(site);
        EXPECT_EQ(r.exitStatus, 0);
        EXPECT_EQ(r.out, NormalRunOutput(c.cdCount));
    }
}

TEST(Run, LargestCdCountRunsEveryCd) {
    TestSite site;
    // 9999.4 rounds down to 9999, the highest count allowed, where 9999.5 would be refused.
    site.WriteConfig("BASE", "LISTS", "9999.4");
    // The CDs are in reverse order to keep record and CD numbers apart: record 1 belongs to CD
    // 9999, so cd9999.lst must hold 1.
    site.WriteDatabase({9999, 1});
    site.MakeDir("LISTS");
    ProgramResult r = RunIn(site);
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_EQ(r.out, NormalRunOutput(9999));
    EXPECT_EQ(site.List("LISTS"), (std::vector<std::string>{"cd1.lst", "cd9999.lst"}));
    EXPECT_EQ(site.ReadFile("LISTS/cd9999.lst"), "1\r\n");
}

TEST(Run, ErrorReportsAndWhereTheRunStops) {
    struct Case {
        const char* what;
        // A missing file is written "-" because the empty string is a case of its own: a
        // romlist.cfg of 0 bytes, which gives 62 and not 53.
        std::string config;          // romlist.cfg bytes, or "-" for none
        bool makeMwork;
        bool makeLists;
        int error;
        std::string outBefore;       // the console's lines before the report, without line ends
        const char* errNames;        // the name the message in words gives
    };
    const Case cases[] = {
        {"missing romlist.cfg", "-", true, true, 53, "", "romlist.cfg"},
        {"empty romlist.cfg", "", true, true, 62, "", "romlist.cfg"},
        {"two lines", "BASE\r\nLISTS\r\n", true, true, 62, "", "romlist.cfg"},
        {"LF line ends only", "BASE\nLISTS\n3\n", true, true, 62, "", "romlist.cfg"},
        {"1Ah inside line 2", "BASE\r\nLI\x1aSTS\r\n3\r\n", true, true, 62, "", "romlist.cfg"},
        {"missing MWORK", "BASE\r\nLISTS\r\n2\r\n", false, true, 76, "", "FAREA.DAT"},
        {"missing ListDir", "BASE\r\nLISTS\r\n2\r\n", true, false, 76, "Processing Offline CD # 1 ",
         "LISTS\\cd1.lst"},
        {"wildcard in ListDir", "BASE\r\nLI*S\r\n2\r\n", true, true, 64, "Processing Offline CD # 1 ",
         "LI*S\\cd1.lst"},
        {"drive without DOS_DRIVE_", "Q:\\BASE\r\nLISTS\r\n2\r\n", true, true, 68, "", "FAREA.DAT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestSite site;
        if (c.config != "-") site.WriteConfigBytes(c.config);
        if (c.makeMwork) site.WriteDatabase({1});
        if (c.makeLists) site.WriteFile("LISTS/cd1.lst", "old\r\n");
        // A neighbour whose name merely begins with LISTS; it must not be taken for the list
        // directory when LISTS itself is missing.
        site.WriteFile("LISTS_OLD/keep", "");

        ProgramRun run;
        run.environment = {{"DOS_DRIVE_Q", ""}};
        ProgramResult r = RunIn(site, run);
        EXPECT_EQ(r.exitStatus, c.error);
        const std::string before = c.outBefore.empty() ? "" : c.outBefore + LineEnd;
        EXPECT_EQ(r.out.substr(0, before.size()), before);
        EXPECT_TRUE(EndsWithReport(r.out, c.error));
        // Exactly one line end may stand between the earlier output and the report; EndsWithReport
        // alone would accept more text there. For the missing list directory the progress line has
        // 26 characters, so with CR LF "Error" must start at 26 + 2 + 2 = 30.
        EXPECT_EQ(r.out.find("Error"), before.size() + std::string(LineEnd).size()) << r.out;
        EXPECT_NE(r.err.find("romlist: error " + std::to_string(c.error) + ": "), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.errNames), std::string::npos) << r.err;
        // Nothing is purged before FAREA.DAT is read, and these ListDirs
        // are not LISTS.
        if (c.makeLists) {
            EXPECT_EQ(site.ReadFile("LISTS/cd1.lst"), "old\r\n");
        }
    }
}

TEST(Run, StoreFailuresReportAStorePosition) {
    TestSite site;
    site.WriteConfig("BASE", "LISTS", "2");
    site.MakeDir("LISTS");
    std::smatch m;
    ProgramResult r = RunIn(site);
    ASSERT_TRUE(std::regex_search(r.out, m, std::regex("Error 76 at pgm-ctr: ([0-9]+)")));
    // The position tells which part of the run failed: 65536 or more for the database that cannot
    // be opened, less for the list directory in the second half of the test.
    EXPECT_GE(std::stoul(m[1]), 65536u);

    TestSite other;
    other.WriteConfig("BASE", "LISTS", "2");
    // With a file in place of the directory the run passes the database and fails at the lists,
    // even though no CD has a record. The error number is left open in the pattern below; only the
    // position matters.
    other.WriteFile("LISTS", "a file, not a directory");
    other.WriteDatabase({});
    // The match m points into the text of r.out, so its values have to be used before r is
    // assigned again, as they are above.
    r = RunIn(other);
    ASSERT_TRUE(std::regex_search(r.out, m, std::regex("Error ([0-9]+) at pgm-ctr: ([0-9]+)"))) << r.out;
    EXPECT_LT(std::stoul(m[2]), 65536u);
}

TEST(Run, HelpAndVersionTouchNoFile) {
    TestSite site;
    ProgramRun help;
    help.arguments = {"--help"};
    const std::string usage = RunIn(site, help).out;
    // rfind with position 0 looks at the start alone, so this is a test for a prefix.
    EXPECT_EQ(usage.rfind("Usage: romlist", 0), 0u) << usage;
    EXPECT_NE(usage.find("DOS_DRIVE_"), std::string::npos);
    const std::string readMore =
        "File formats, error numbers and examples: see" + std::string(LineEnd) + Documentation + LineEnd;
    // The minimum keeps the start from wrapping below zero: if the usage text is shorter than the
    // expected ending, the comparison fails with a message instead of substr throwing.
    EXPECT_EQ(usage.substr(usage.size() - std::min(usage.size(), readMore.size())), readMore) << usage;
    // Every line fits a terminal of 80 columns: characters, not bytes.
    std::istringstream lines(usage);
    for (std::string line; std::getline(lines, line);) {
        // getline splits at LF and leaves the CR of a CR LF line end, which would count as a
        // column.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // UTF-8 continuation bytes have the top bits 10 and are not counted, so a character of two
        // or three bytes counts as one column.
        const auto columns = std::count_if(line.begin(), line.end(), [](char b) { return (b & 0xC0) != 0x80; });
        EXPECT_LE(columns, 80) << line;
    }
    ProgramRun version;
    version.arguments = {"--version"};
    const std::string versionLine = RunIn(site, version).out;
    EXPECT_EQ(versionLine.rfind("romlist ", 0), 0u) << versionLine;

    struct Case {
        const char* option;
        // A reference to one of the two texts captured above, which outlive the loop. The short
        // forms are thus held to the same bytes as the long ones.
        const std::string& out;
    };
    for (const Case& c : {Case{"--help", usage}, Case{"-h", usage}, Case{"/?", usage}, Case{"--version", versionLine},
                          Case{"-V", versionLine}}) {
        SCOPED_TRACE(c.option);
        ProgramRun run;
        run.arguments = {c.option};
        ProgramResult r = RunIn(site, run);
        EXPECT_EQ(r.exitStatus, 0);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, "");
        // The site began empty, without even a romlist.cfg, so this shows that no file was
        // created, and status 0 that the missing one was not needed.
        EXPECT_TRUE(site.List(".").empty());
    }
}

// An argument that is no option ends the program at once with status 2,
// naming it and the option it most likely meant: nothing is read, locked,
// purged or written.
TEST(Run, AnUnknownArgumentDoesNothing) {
    struct Case {
        std::vector<std::string> arguments;
        // The argument the message must name, which need not be the first: in the last case
        // --check is valid and --hepl is the one refused.
        const char* named;
        const char* meant;
    };
    // Options are matched exactly, case included: -V is the version option but -v is unknown, and
    // -c is no short form of --check.
    const Case cases[] = {
        {{"--chek"}, "--chek", "--check"},        {{"check"}, "check", "--check"},
        {{"-c"}, "-c", "--check"},                {{"--Check"}, "--Check", "--check"},
        {{"--hlep"}, "--hlep", "--help"},         {{"/h"}, "/h", "--help"},
        {{"-v"}, "-v", "--version"},              {{"--verison"}, "--verison", "--version"},
        {{"--check", "--hepl"}, "--hepl", "--help"},   // any argument counts, not only the first
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.named);
        TestSite site;
        // The site is fit for a normal run, so a program that ignored the argument would succeed
        // and purge cd1.lst, as CD 1 has no record. The old list's survival therefore proves that
        // nothing ran.
        site.WriteConfig("BASE", "LISTS", "3");
        site.WriteDatabase({0, 2, 2, 3, 7});
        site.WriteFile("LISTS/cd1.lst", "old\r\n");
        ProgramRun run;
        run.arguments = c.arguments;
        ProgramResult r = RunIn(site, run);
        EXPECT_EQ(r.exitStatus, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "romlist: unknown argument " + std::string(c.named) + " (did you mean " + c.meant +
                             "?); nothing was done" + LineEnd + "Usage: romlist [--check | --help | --version]" +
                             LineEnd);
        EXPECT_EQ(site.List("LISTS"), (std::vector<std::string>{"cd1.lst"}));
        EXPECT_EQ(site.ReadFile("LISTS/cd1.lst"), "old\r\n");
    }
}

// romlist.cfg saved as UTF-8 without the mark (as Notepad saves it): a name
// not found in code page 437 is found as the UTF-8 text it also is.
TEST(Run, AConfigInUtf8WithoutTheMarkFindsItsDirectory) {
    TestSite site;
    // In code page 437 the bytes C3 9C are two characters, and no directory of that name exists.
    // Only the second reading, as UTF-8, gives the directory made below, so finding the lists
    // there proves the fallback.
    site.WriteConfigBytes("BASE\r\nLIST\xc3\x9c\r\n3\r\n");
    site.WriteDatabase({0, 2, 2, 3, 7});
    const std::filesystem::path lists = site.Root() / std::filesystem::path(u8"LIST\u00dc");
    std::filesystem::create_directory(lists);

    ProgramResult r = RunIn(site);
    EXPECT_EQ(r.exitStatus, 0) << r.out << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(std::filesystem::exists(lists / "cd2.lst"));
    EXPECT_TRUE(std::filesystem::exists(lists / "cd3.lst"));
}

}  // namespace
