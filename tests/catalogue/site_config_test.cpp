// Reading romlist.cfg in process: line ends, trimming and the CD count.
#include <gtest/gtest.h>

#include <filesystem>

#include "catalogue/site_config.h"
#include "dos/console.h"
#include "dos/error_stop.h"
#include "support/screen_model.h"
#include "support/site_fixture.h"

namespace {

// Runs ReadSiteConfig in a site directory with the given romlist.cfg bytes.
class SiteConfigTest : public ::testing::Test {
protected:
    // ReadSiteConfig takes no path, so the site's own directory has to be the current one before a
    // test reads or removes romlist.cfg. The screen model goes in first, so that an error report
    // is drawn into it.
    void SetUp() override {
        SetConsoleBackEnd(&screen_);
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(site_.Root());
    }
    // TearDown runs before site_ and screen_ are destroyed, so the process leaves the directory
    // and drops the pointer to the screen while both still exist. The pending arithmetic error
    // outlives the fixture and would otherwise reach the next test.
    void TearDown() override {
        std::filesystem::current_path(previous_);
        SetConsoleBackEnd(nullptr);
        ClearPendingArithmeticError();
    }
    SiteConfig Read(const std::string& bytes) {
        site_.WriteConfigBytes(bytes);
        return ReadSiteConfig();
    }
    // Gives the error number the run ended with, or 0 when the file was read to the end. A run
    // ended by a break request also carries error number 0 and would look the same here.
    int ErrorOf(const std::string& bytes) {
        site_.WriteConfigBytes(bytes);
        try {
            ReadSiteConfig();
        } catch (const RunEnded& end) {
            return end.errorNumber;
        }
        return 0;
    }

    TestSite site_;
    ScreenModel screen_{80, 25};
    std::filesystem::path previous_;
};

TEST_F(SiteConfigTest, LineEndsOfEveryKindGiveTheThreeValues) {
    struct Case {
        const char* what;
        std::string bytes;
    };
    // A CR ends a line, and an LF beside it falls to the trimming. In "LF CR" the LF is the last
    // byte of the line before the CR; in "CR LF LF" the spare LF opens the next line. Neither may
    // show up in a value or count as a line of its own.
    const Case cases[] = {
        {"CR LF", "C:\\SITE\r\nC:\\SITE\\LISTS\r\n12\r\n"},
        {"CR alone", "C:\\SITE\rC:\\SITE\\LISTS\r12\r"},
        {"LF CR", "C:\\SITE\n\rC:\\SITE\\LISTS\n\r12\n\r"},
        {"CR LF LF", "C:\\SITE\r\n\nC:\\SITE\\LISTS\r\n\n12\r\n\n"},
        {"no line end after line 3", "C:\\SITE\r\nC:\\SITE\\LISTS\r\n12"},
        {"anything after line 3", "C:\\SITE\r\nC:\\SITE\\LISTS\r\n12\r\n\x1a\x00junk" + std::string(70000, '\xff')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SiteConfig site = Read(c.bytes);
        EXPECT_EQ(site.BaseDir, "C:\\SITE");
        EXPECT_EQ(site.ListDir, "C:\\SITE\\LISTS");
        EXPECT_EQ(site.CdCount, 12);
    }
}

TEST_F(SiteConfigTest, OnlyLineBreaksAreTrimmed) {
    SiteConfig site = Read("\n\n C:\\SITE \t\n\r\nC:\\LISTS \r\n3\r\n");
    EXPECT_EQ(site.BaseDir, " C:\\SITE \t");
    EXPECT_EQ(site.ListDir, "C:\\LISTS ");
    site = Read("\r\n\r\n3\r\n");
    EXPECT_EQ(site.BaseDir, "");
    EXPECT_EQ(site.ListDir, "");
    EXPECT_EQ(site.CdCount, 3);
}

// A Windows editor's "UTF-8 with BOM": the mark is never part of the base
// directory, and the names are the code page 437 text they stand for; a
// line with a character code page 437 lacks keeps its UTF-8 bytes. Without
// the mark, the bytes are code page 437 as they are.
TEST_F(SiteConfigTest, AByteOrderMarkIsSkippedAndTheLinesReadAsUtf8) {
    struct Case {
        const char* what;
        std::string bytes;
        const char* baseDir;
        const char* listDir;
        bool byteOrderMark;
    };
    const Case cases[] = {
        {"ASCII", "\xef\xbb\xbf" "C:\\BBS\r\nC:\\BBS\\LISTS\r\n3\r\n", "C:\\BBS", "C:\\BBS\\LISTS", true},
        {"code page 437 letters", "\xef\xbb\xbf" "C:\\M\u00dcSIK\r\nC:\\\u00c4 \u2502\r\n3\r\n", "C:\\M\x9aSIK",
         "C:\\\x8e \xb3", true},
        {"a letter code page 437 lacks", "\xef\xbb\xbf" "C:\\\u0141\u00f3d\u017a\r\nLISTS\r\n3\r\n",
         "C:\\\u0141\u00f3d\u017a", "LISTS", true},
        {"the mark alone on line 1", "\xef\xbb\xbf\r\nLISTS\r\n3\r\n", "", "LISTS", true},
        {"no mark: code page 437 bytes", "C:\\M\xc3\x9cSIK\r\nLISTS\r\n3\r\n", "C:\\M\xc3\x9cSIK", "LISTS", false},
        {"a mark after the start is a name's bytes", "C:\\\xef\xbb\xbf\r\nLISTS\r\n3\r\n", "C:\\\xef\xbb\xbf", "LISTS",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        site_.WriteConfigBytes(c.bytes);
        // Read in two steps, because the byteOrderMark flag belongs to the lines and the finished
        // SiteConfig is checked separately.
        const SiteConfigLines lines = ReadSiteConfigLines();
        EXPECT_EQ(lines.byteOrderMark, c.byteOrderMark);
        const SiteConfig site = SiteConfigOf(lines);
        EXPECT_EQ(site.BaseDir, c.baseDir);
        EXPECT_EQ(site.ListDir, c.listDir);
        EXPECT_EQ(site.CdCount, 3);
    }
}

TEST_F(SiteConfigTest, CdCountFollowsTheNumberRules) {
    struct Case {
        const char* line3;
        int count;
    };
    // Halves round to the even neighbour: 0.5 gives 0, while 1.5 and 2.5 both give 2. Reading
    // stops at the first character that cannot belong to the number, so "12 CDs" is 12. Values
    // outside 16 signed bits give 0, and &HFFFF is the 16-bit pattern of -1.
    const Case cases[] = {{"12", 12},     {"12 CDs", 12}, {"+12", 12},   {"  12", 12},  {"9999.4", 9999},
                          {"9999.5", 10000}, {"0.5", 0},  {"1.5", 2},    {"2.5", 2},    {"1E3", 1000},
                          {"70000", 0},   {"-40000", 0},  {"twelve", 0}, {"", 0},       {"&HFFFF", -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line3);
        EXPECT_EQ(Read(std::string("A\r\nB\r\n") + c.line3 + "\r\n").CdCount, c.count);
        ClearPendingArithmeticError();
    }
}

TEST_F(SiteConfigTest, ShortOrBrokenFilesEndTheRun) {
    struct Case {
        const char* what;
        std::string bytes;
        int error;
    };
    const Case cases[] = {
        {"empty", "", 62},
        {"two lines", "A\r\nB\r\n", 62},
        {"LF only", "A\nB\n3\n", 62},
        {"1Ah in line 2", "A\r\nB\x1a\r\n3\r\n", 62},
        {"line of 16367 bytes", std::string(16367, 'x') + "\r\nB\r\n3\r\n", 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ErrorOf(c.bytes), c.error);
    }
    // The longest line that is still accepted, one byte below the refused one.
    EXPECT_EQ(Read(std::string(16366, 'x') + "\r\nB\r\n3\r\n").BaseDir.size(), 16366u);
}

TEST_F(SiteConfigTest, MissingFileIsErrorFiftyThreeOnRowTwo) {
    std::filesystem::remove("romlist.cfg");
    // Puts the cursor on row 1, column 1. The report still starts on row 2, so it begins with a
    // line end even when the row is empty.
    ClearConsole();
    try {
        ReadSiteConfig();
        FAIL() << "the run went on";
    } catch (const RunEnded& end) {
        EXPECT_EQ(end.errorNumber, 53);
        EXPECT_EQ(end.exitStatus, 53);
        // The exact position moves with the source line that raises the error, so the test checks
        // just its range.
        EXPECT_GT(end.codePosition, 0u);
        EXPECT_LT(end.codePosition, 65536u);
    }
    std::vector<std::string> rows = screen_.TrimmedRows();
    EXPECT_EQ(rows[0], "");
    EXPECT_EQ(rows[1].rfind("Error 53 at pgm-ctr: ", 0), 0u) << rows[1];
}

}  // namespace
