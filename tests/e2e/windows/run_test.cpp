// The whole Windows program in temporary sites, in line mode: a moved site
// through DOS_DRIVE_X, a real drive letter, the purge of a Windows list
// directory, a read-only old list, and code page 437 bytes in a name.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "support/run_program.h"
#include "support/site_fixture.h"
#include "support/wine_host.h"

namespace {

namespace fs = std::filesystem;

ProgramResult RunIn(const TestSite& site, ProgramRun run = {}) {
    run.directory = site.Root().string();
    return RunRomlist(run);
}

std::wstring Wide(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

TEST(WindowsRun, AMovedSiteKeepsItsConfigurationThroughDosDrive) {
    TestSite site;
    site.WriteConfig("C:\\SITE", "C:\\SITE\\LISTS", "3");
    site.WriteDatabase({0, 2, 2, 3, 7}, "SITE");
    site.MakeDir("SITE/LISTS");
    site.WriteFile("SITE/LISTS/CD9.LST", "old\r\n");

    ProgramRun run;
    run.environment = {{"DOS_DRIVE_C", site.Root().string()}};
    ProgramResult r = RunIn(site, run);
    EXPECT_EQ(r.exitStatus, 0) << r.out << r.err;
    EXPECT_EQ(r.out, NormalRunOutput(3));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(site.List("SITE/LISTS"), (std::vector<std::string>{"cd2.lst", "cd3.lst"}));
    EXPECT_EQ(site.ReadFile("SITE/LISTS/cd2.lst"), "2\r\n3\r\n");
    EXPECT_EQ(site.ReadFile("SITE/LISTS/cd3.lst"), "4\r\n");
}

TEST(WindowsRun, ADriveLetterIsThatDrive) {
    if (!UnderWine()) GTEST_SKIP() << "a drive of its own is made through Wine's dosdevices";
    const char* prefix = std::getenv("WINEPREFIX");
    ASSERT_NE(prefix, nullptr) << "WINEPREFIX not set";
    TestSite site;   // the run starts in the site; the drive is a directory in it
    site.WriteDatabase({1, 2}, "DRIVE/BASE");
    site.MakeDir("DRIVE/LISTS");

    // A free letter, made a drive by a link in the prefix's dosdevices.
    const DWORD drives = ::GetLogicalDrives();
    char letter = 0;
    for (char c = 'M'; c <= 'Y' && letter == 0; ++c) {
        if ((drives & (1u << (c - 'A'))) == 0) letter = c;
    }
    ASSERT_NE(letter, 0);
    const std::string hostRoot = HostPathOf(site.Path("DRIVE"));
    ASSERT_FALSE(hostRoot.empty());
    const std::string link = std::string(prefix) + "/dosdevices/" + static_cast<char>(letter - 'A' + 'a') + ":";
    const std::wstring root = std::wstring(1, static_cast<wchar_t>(letter)) + L":\\";
    ASSERT_TRUE(RunOnHost(L"/bin/ln -sfn \"" + Wide(hostRoot) + L"\" \"" + Wide(link) + L"\"",
                          [&] { return ::GetDriveTypeW(root.c_str()) != DRIVE_NO_ROOT_DIR; }))
        << "no drive " << letter << ": after linking " << link;

    const std::string drive = std::string(1, letter) + ":";
    site.WriteConfig(drive + "\\BASE", drive + "\\LISTS", "2");
    ProgramRun run;
    run.environment = {{std::string("DOS_DRIVE_") + letter, ""}};   // empty: the drive itself
    ProgramResult r = RunIn(site, run);
    RunOnHost(L"/bin/rm -f \"" + Wide(link) + L"\"",
              [&] { return ::GetDriveTypeW(root.c_str()) == DRIVE_NO_ROOT_DIR; });

    EXPECT_EQ(r.exitStatus, 0) << r.out << r.err;
    EXPECT_EQ(site.ReadFile("DRIVE/LISTS/cd1.lst"), "1\r\n");
    EXPECT_EQ(site.ReadFile("DRIVE/LISTS/cd2.lst"), "2\r\n");
}

TEST(WindowsRun, ADriveThatDoesNotExistIs68) {
    const DWORD drives = ::GetLogicalDrives();
    char letter = 0;
    for (char c = 'Y'; c >= 'D' && letter == 0; --c) {
        if ((drives & (1u << (c - 'A'))) == 0) letter = c;
    }
    ASSERT_NE(letter, 0);
    TestSite site;
    site.WriteConfig(std::string(1, letter) + ":\\BASE", "LISTS", "2");
    site.WriteFile("LISTS/cd1.lst", "old\r\n");
    ProgramResult r = RunIn(site);
    EXPECT_EQ(r.exitStatus, 68);
    EXPECT_TRUE(std::regex_search(r.out, std::regex("Error 68 at pgm-ctr: [0-9]+\r\n$"))) << r.out;
    const std::string drive(1, letter);
    EXPECT_EQ(r.err, "romlist: error 68: drive not available: " + drive + ":\\BASE\\MWORK\\FAREA.DAT (there is no drive " +
                         drive + ": here; for a site moved from another machine, set DOS_DRIVE_" + drive +
                         " to the directory that holds its drive " + drive + ":, e.g. DOS_DRIVE_" + drive +
                         "=C:\\bbs)\r\n");   // the example is a drive that is there, never the missing one
    EXPECT_EQ(site.ReadFile("LISTS/cd1.lst"), "old\r\n");   // kept: no list changes before the run's end

    // The drive given a directory that is not there: the message names it.
    ProgramRun run;
    const std::string gone = site.Root().string() + "\\GONE";
    run.environment = {{"DOS_DRIVE_" + drive, gone}};
    r = RunIn(site, run);
    EXPECT_EQ(r.exitStatus, 76) << r.err;
    EXPECT_EQ(r.err, "romlist: error 76: path not found: " + drive + ":\\BASE\\MWORK\\FAREA.DAT (DOS_DRIVE_" + drive +
                         " is set to " + gone + ", which is not a directory here)\r\n");
}

TEST(WindowsRun, PurgeKeepsReadOnlyHiddenAndSystemLists) {
    TestSite site;
    site.WriteConfig("BASE", "LISTS", "1");
    site.WriteDatabase({1});
    const struct {
        const char* name;
        DWORD attributes;
    } lists[] = {
        {"cd4.lst", FILE_ATTRIBUTE_NORMAL},
        {"cd5.lst", FILE_ATTRIBUTE_READONLY},
        {"cd6.lst", FILE_ATTRIBUTE_HIDDEN},
        {"cd7.lst", FILE_ATTRIBUTE_SYSTEM},
    };
    for (const auto& list : lists) {
        site.WriteFile(std::string("LISTS/") + list.name, "old\r\n");
        ASSERT_TRUE(::SetFileAttributesW(site.Path(std::string("LISTS/") + list.name).c_str(), list.attributes));
    }

    ProgramResult r = RunIn(site);
    for (const auto& list : lists) ::SetFileAttributesW(site.Path(std::string("LISTS/") + list.name).c_str(), 0);
    EXPECT_EQ(r.exitStatus, 0) << r.out << r.err;
    EXPECT_EQ(site.List("LISTS"), (std::vector<std::string>{"cd1.lst", "cd5.lst", "cd6.lst", "cd7.lst"}));
    EXPECT_EQ(site.ReadFile("LISTS/cd5.lst"), "old\r\n");
}

// A list the running user may not write: the read-only attribute, which
// Windows honours for every user. Wine run by root writes such files (the
// host lets root), so there the file is also made immutable on the host.
class ReadOnlyList {
public:
    explicit ReadOnlyList(fs::path path) : path_(std::move(path)) {
        ::SetFileAttributesW(path_.c_str(), FILE_ATTRIBUTE_READONLY);
        if (Refused() || !UnderWine()) return;
        host_ = HostPathOf(path_);
        immutable_ = RunOnHost(L"/usr/bin/chattr +i \"" + Wide(host_) + L"\"", [&] { return Refused(); });
    }
    ~ReadOnlyList() {
        if (immutable_) RunOnHost(L"/usr/bin/chattr -i \"" + Wide(host_) + L"\"", [&] { return !Refused(); });
        ::SetFileAttributesW(path_.c_str(), FILE_ATTRIBUTE_NORMAL);
    }
    ReadOnlyList(const ReadOnlyList&) = delete;
    ReadOnlyList& operator=(const ReadOnlyList&) = delete;

    // True when opening the file for writing is refused.
    bool Refused() const {
        HANDLE h = ::CreateFileW(path_.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, 0, nullptr);
        if (h == INVALID_HANDLE_VALUE) return true;
        ::CloseHandle(h);
        return false;
    }

private:
    fs::path path_;
    std::string host_;
    bool immutable_ = false;
};

TEST(WindowsRun, AReadOnlyOldListStopsTheRunAtItsCdChangingNoList) {
    TestSite site;
    site.WriteConfig("BASE", "LISTS", "3");
    site.WriteDatabase({1, 2, 3});
    site.WriteFile("LISTS/cd2.lst", "old\r\n");
    ReadOnlyList readOnly(site.Path("LISTS/cd2.lst"));
    if (!readOnly.Refused()) GTEST_SKIP() << "this host lets the running user write a read-only file";

    ProgramResult r = RunIn(site);
    EXPECT_EQ(r.exitStatus, 75);
    EXPECT_EQ(r.out.rfind("Processing Offline CD # 1 \r\nProcessing Offline CD # 2 \r\n\r\nError 75 at pgm-ctr: ", 0),
              0u)
        << r.out;
    EXPECT_EQ(r.err, "romlist: error 75: access denied: LISTS\\cd2.lst\r\nromlist: no list was changed\r\n");
    EXPECT_EQ(site.List("LISTS"), std::vector<std::string>{"cd2.lst"});   // nothing of the run's own
    EXPECT_EQ(site.ReadFile("LISTS/cd2.lst"), "old\r\n");
}

TEST(WindowsRun, HighBytesInANameAreCodePage437) {
    TestSite site;
    site.WriteConfig("BASE", "LIST\x81\xE1", "1");   // LISTüß
    site.WriteDatabase({1});
    fs::create_directory(site.Root() / L"LIST\u00FC\u00DF");

    ProgramResult r = RunIn(site);
    EXPECT_EQ(r.exitStatus, 0) << r.out << r.err;
    EXPECT_TRUE(fs::exists(site.Root() / L"LIST\u00FC\u00DF" / L"cd1.lst"));
}

// The explanation shows a name as its code page 437 characters; Windows
// itself refuses a control character in a name (64).
TEST(WindowsRun, TheExplanationShowsNamesAsTheirCodePage437Characters) {
    TestSite site;
    site.WriteConfig("BASE", "M\x9aSIK\x01\xb3", "1");
    site.WriteDatabase({1});
    ProgramResult r = RunIn(site);
    EXPECT_EQ(r.exitStatus, 64);
    EXPECT_EQ(r.err, "romlist: error 64: bad file name: M\u00dcSIK\u263a\u2502\\cd1.lst\r\nromlist: no list was changed\r\n");
}

// The lines of an output, without their CR LF.
std::vector<std::string> Lines(const std::string& out) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    for (std::size_t end; (end = out.find("\r\n", at)) != std::string::npos; at = end + 2) {
        lines.push_back(out.substr(at, end - at));
    }
    return lines;
}

// --check on Windows: where the names lead, with the Windows paths; what
// the purge would leave (a read-only and a hidden list); the lists compared
// with the old ones; the outcome, a directory under a list's name included.
TEST(WindowsRun, CheckTellsWhatARunWouldDo) {
    TestSite site;
    site.WriteConfig("BASE", "LISTS", "3");
    site.WriteDatabase({0, 2, 2, 3, 7});
    for (const char* name : {"cd1.lst", "CD4.LST", "cd5.lst", "cd6.lst"}) {
        site.WriteFile(std::string("LISTS/") + name, "old\r\n");
    }
    ::SetFileAttributesW(site.Path("LISTS/cd5.lst").c_str(), FILE_ATTRIBUTE_READONLY);
    ::SetFileAttributesW(site.Path("LISTS/cd6.lst").c_str(), FILE_ATTRIBUTE_HIDDEN);
    const std::string root = site.Root().string();

    ProgramRun run;
    run.arguments = {"--check"};
    ProgramResult r = RunIn(site, run);
    ::SetFileAttributesW(site.Path("LISTS/cd5.lst").c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(r.exitStatus, 0) << r.out;
    const std::vector<std::string> lines = Lines(r.out);
    for (const std::string& line : {
             "base directory \"BASE\" -> \"" + root + "\\BASE\": exists, a directory",
             "database \"BASE\\MWORK\\FAREA.DAT\" -> \"" + root + "\\BASE\\MWORK\\FAREA.DAT\": exists",
             std::string("  20480 bytes: 5 records"),
             "list directory \"LISTS\" -> \"" + root + "\\LISTS\": exists, a directory, writable",
             std::string("  purge: would delete 2 old lists: CD4.LST cd1.lst"),
             std::string("  purge: would leave 1 read-only file: cd5.lst"),
             std::string("  purge: would leave 1 entry that is not a file: cd6.lst"),   // hidden
             std::string("compared with the old lists: 0 the same, 0 changed, 2 new, 2 gone"),
             std::string("  new: cd2.lst cd3.lst"), std::string("  gone: CD4.LST cd1.lst"),
             std::string("outcome: a run would go through: exit status 0")}) {
        EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line << "\n" << r.out;
    }
    EXPECT_EQ(site.List("LISTS"), (std::vector<std::string>{"CD4.LST", "cd1.lst", "cd5.lst", "cd6.lst"}));
    EXPECT_FALSE(site.Exists("LISTS/cd2.lst"));

    // The old lists are those a run writes, as a DOS site has them.
    for (const char* name : {"cd1.lst", "CD4.LST", "cd5.lst"}) fs::remove(site.Path(std::string("LISTS/") + name));
    site.WriteFile("LISTS/CD2.LST", "2\r\n3\r\n");
    site.WriteFile("LISTS/CD3.LST", "4\r\n");
    r = RunIn(site, run);
    EXPECT_EQ(r.exitStatus, 0) << r.out;
    EXPECT_NE(r.out.find("\r\n  the run would write every list as it is now\r\n"), std::string::npos) << r.out;

    // A directory at a list's name: the create is refused there, as the run
    // then finds.
    fs::remove(site.Path("LISTS/CD3.LST"));
    fs::create_directory(site.Path("LISTS/cd3.lst"));
    r = RunIn(site, run);
    EXPECT_EQ(r.exitStatus, 75) << r.out;
    EXPECT_NE(r.out.find("\r\noutcome: a run would stop with error 75 (access denied) at CD 3 (cd3.lst), changing "
                         "no list: exit status 75\r\n"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(RunIn(site).exitStatus, 75);
    fs::remove(site.Path("LISTS/cd3.lst"));

    fs::remove_all(site.Path("BASE/MWORK"));
    r = RunIn(site, run);
    EXPECT_EQ(r.exitStatus, 76) << r.out;
    EXPECT_NE(r.out.find("outcome: a run would stop with error 76 (path not found) opening FAREA.DAT"),
              std::string::npos)
        << r.out;
}

// romlist.cfg saved as UTF-8 without the mark: --check shows the line both
// ways, and the run finds the directory its UTF-8 names.
TEST(WindowsRun, CheckWarnsOfAConfigInUtf8WithoutTheMark) {
    TestSite site;
    site.WriteConfigBytes("BASE\r\nL\xc3\x9cSTS\r\n3\r\n");
    site.WriteDatabase({0, 2, 2, 3, 7});
    fs::create_directory(site.Root() / L"L\u00dcSTS");
    ProgramRun run;
    run.arguments = {"--check"};
    const ProgramResult r = RunIn(site, run);
    EXPECT_EQ(r.exitStatus, 0) << r.out;
    const std::vector<std::string> lines = Lines(r.out);
    const std::string warning =
        "warning: romlist.cfg line 2 \"L\u251c\u00a3STS\" is UTF-8 without a byte order mark: a run reads it as code "
        "page 437, and a name not found so as UTF-8, \"L\u00dcSTS\"; save romlist.cfg in code page 437, or as UTF-8 "
        "with the mark, for one reading";
    EXPECT_NE(std::find(lines.begin(), lines.end(), warning), lines.end()) << r.out;
    EXPECT_NE(r.out.find("list directory \"L\u251c\u00a3STS\" -> \"" + site.Root().string() + "\\L\u00dcSTS\": exists"),
              std::string::npos)
        << r.out;
}

}  // namespace
