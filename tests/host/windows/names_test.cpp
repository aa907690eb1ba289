// DOS names on Windows: the full path each name becomes (separators, drives
// and DOS_DRIVE_X, "." and "..", the long form), code page 437 bytes in a
// name, a name whose path is longer than the Windows limit, and the refusals
// that come before any host call.
#include "host/windows/names.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "dos/delete_files.h"
#include "dos/dos_names.h"
#include "dos/file_handles.h"
#include "support/scratch_dir.h"

namespace {


// Sets an environment variable for the test's life; none when value is null.
class ScopedVariable {
public:
    ScopedVariable(const wchar_t* name, const std::wstring* value) : name_(name) {
        ::SetEnvironmentVariableW(name_, value ? value->c_str() : nullptr);
    }
    ~ScopedVariable() { ::SetEnvironmentVariableW(name_, nullptr); }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const wchar_t* name_;
};

class WindowsNamesTest : public ::testing::Test {
protected:
    void SetUp() override {
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(scratch_.path());
        CloseAllFiles();
    }
    void TearDown() override {
        CloseAllFiles();
        std::filesystem::current_path(previous_);
    }

    // The scratch directory as Windows spells it in full.
    std::wstring Here() const { return std::filesystem::current_path().wstring(); }

    ScratchDir scratch_;
    std::filesystem::path previous_;
};

TEST_F(WindowsNamesTest, FullPathsInTheLongForm) {
    const std::wstring here = Here();
    const std::wstring qRoot = here + L"\\root";
    const std::wstring sRoot = here + L"\\root\\";   // a root may end in a separator
    ScopedVariable q(L"DOS_DRIVE_Q", &qRoot);
    ScopedVariable s(L"DOS_DRIVE_S", &sRoot);
    ScopedVariable r(L"DOS_DRIVE_R", nullptr);
    const std::wstring drive = here.substr(0, 2);   // the current drive, "X:"

    const struct {
        const char* dos;
        std::wstring path;
    } cases[] = {
        {"SITE\\LISTS/cd1.lst", L"\\\\?\\" + here + L"\\SITE\\LISTS\\cd1.lst"},
        {"SITE//LISTS\\\\cd1.lst", L"\\\\?\\" + here + L"\\SITE\\LISTS\\cd1.lst"},
        {".\\SITE\\OLD\\..\\LISTS\\.\\cd1.lst", L"\\\\?\\" + here + L"\\SITE\\LISTS\\cd1.lst"},
        {"Q:\\LISTS\\cd1.lst", L"\\\\?\\" + qRoot + L"\\LISTS\\cd1.lst"},
        {"q:LISTS", L"\\\\?\\" + qRoot + L"\\LISTS"},
        {"Q:", L"\\\\?\\" + qRoot},
        {"Q:\\..\\x", L"\\\\?\\" + qRoot + L"\\x"},   // ".." never above a drive's root
        {"S:\\LISTS", L"\\\\?\\" + qRoot + L"\\LISTS"},
        {"R:\\SITE\\cd1.lst", L"\\\\?\\R:\\SITE\\cd1.lst"},   // no DOS_DRIVE_R: the drive itself
        {"R:", L"\\\\?\\R:\\"},
        {"\\SITE\\x", L"\\\\?\\" + drive + L"\\SITE\\x"},
        {"/SITE/x", L"\\\\?\\" + drive + L"\\SITE\\x"},
        {"CD\x81\xE1\xB0.LST", L"\\\\?\\" + here + L"\\CD\u00FC\u00DF\u2591.LST"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dos);
        const DosName parts = ParseDosName(c.dos);
        ASSERT_EQ(parts.error, 0);
        EXPECT_EQ(WindowsPathOf(parts), c.path);
    }
}

TEST(WindowsLongPathForm, DrivePathsAndSharesGetThePrefixOthersStayAsTheyAre) {
    EXPECT_EQ(LongPathForm(L"C:\\SITE"), L"\\\\?\\C:\\SITE");
    EXPECT_EQ(LongPathForm(L"\\\\server\\share\\SITE"), L"\\\\?\\UNC\\server\\share\\SITE");
    EXPECT_EQ(LongPathForm(L"\\\\?\\C:\\SITE"), L"\\\\?\\C:\\SITE");
    EXPECT_EQ(LongPathForm(L"\\\\.\\COM1"), L"\\\\.\\COM1");
}

TEST(WindowsNameBytes, CodePage437BothWays) {
    std::string every;
    for (int b = 1; b < 256; ++b) every += static_cast<char>(b);
    const std::wstring wide = WideFromDosBytes(every);
    ASSERT_EQ(wide.size(), every.size());
    EXPECT_EQ(wide[0x41 - 1], L'A');
    EXPECT_EQ(wide[0x7F - 1], L'\x7F');   // below 80h every byte is itself
    EXPECT_EQ(wide[0x80 - 1], L'\u00C7');
    EXPECT_EQ(wide[0xE1 - 1], L'\u00DF');
    EXPECT_EQ(wide[0xFF - 1], L'\u00A0');
    EXPECT_EQ(DosBytesFromWide(wide), every);
    EXPECT_EQ(DosBytesFromWide(L"a\u20ACb"), "a?b");   // the euro sign is not in code page 437
}

TEST_F(WindowsNamesTest, HighBytesReachTheFileOfThatName) {
    const OpenOutcome created = CreateOrEmptyFile("CD\x81\xE1.LST");
    ASSERT_EQ(created.error, 0);
    ASSERT_EQ(WriteHandle(created.handle, "x", 1), 0);
    CloseFile(created.handle);
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(L"CD\u00FC\u00DF.LST")));
    scratch_.WriteFile("CDxx.LST", "y");

    // A listing gives the name back in the program's bytes, so a pattern
    // with those bytes matches it.
    EXPECT_EQ(DeleteMatchingFiles("CD\x81*.LST", true), 0);
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(L"CD\u00FC\u00DF.LST")));
    EXPECT_TRUE(scratch_.Exists("CDxx.LST"));
}

// A component whose bytes are UTF-8 beyond ASCII (romlist.cfg saved as
// UTF-8 without the mark) names what its code page 437 characters name, and
// only when nothing is so named, what its UTF-8 text names.
TEST_F(WindowsNamesTest, AUtf8ComponentNotFoundIsLookedForAsUtf8) {
    const std::wstring here = L"\\\\?\\" + Here();
    const DosName utf8Name = ParseDosName("L\xc3\x9cSTS\\cd1.lst");
    EXPECT_EQ(WindowsPathOf(utf8Name), here + L"\\L\u251c\u00a3STS\\cd1.lst");   // nothing there: as written
    std::filesystem::create_directory(L"L\u00dcSTS");
    EXPECT_EQ(WindowsPathOf(utf8Name), here + L"\\L\u00dcSTS\\cd1.lst");
    std::filesystem::create_directory(L"L\u251c\u00a3STS");
    EXPECT_EQ(WindowsPathOf(utf8Name), here + L"\\L\u251c\u00a3STS\\cd1.lst");   // code page 437 first
    // Bytes that are not UTF-8 are never read so.
    std::filesystem::create_directory(L"M\u00dcSIK");
    EXPECT_EQ(WindowsPathOf(ParseDosName("M\x9aSIK\\\xc3")), here + L"\\M\u00dcSIK\\\u251c");
}

// Removes a directory tree given in the long form, deepest first.
void RemoveLongTree(const std::wstring& directory) {
    WIN32_FIND_DATAW found;
    HANDLE search = ::FindFirstFileW((directory + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = found.cFileName;
            if (name == L"." || name == L"..") continue;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                RemoveLongTree(directory + L"\\" + name);
            } else {
                ::DeleteFileW((directory + L"\\" + name).c_str());
            }
        } while (::FindNextFileW(search, &found));
        ::FindClose(search);
    }
    ::RemoveDirectoryW(directory.c_str());
}

TEST_F(WindowsNamesTest, APathLongerThanTheWindowsLimitWorks) {
    // DOS_DRIVE_Q deep enough that every name on Q: is over MAX_PATH.
    std::wstring deep = Here();
    for (int level = 0; deep.size() <= MAX_PATH + 20; ++level) {
        deep += L"\\" + std::wstring(40, static_cast<wchar_t>(L'a' + level));
        ASSERT_TRUE(::CreateDirectoryW((L"\\\\?\\" + deep).c_str(), nullptr)) << ::GetLastError();
    }
    ASSERT_TRUE(::CreateDirectoryW((L"\\\\?\\" + deep + L"\\LISTS").c_str(), nullptr));
    ScopedVariable q(L"DOS_DRIVE_Q", &deep);

    const OpenOutcome created = CreateOrEmptyFile("Q:\\LISTS\\cd1.lst");
    ASSERT_EQ(created.error, 0);
    ASSERT_EQ(WriteHandle(created.handle, "1\r\n", 3), 0);
    CloseFile(created.handle);

    const OpenOutcome opened = OpenExistingFile("q:\\lists\\CD1.LST", HostAccess::Read);
    ASSERT_EQ(opened.error, 0);
    char bytes[8] = {};
    EXPECT_EQ(ReadHandle(opened.handle, bytes, sizeof bytes).count, 3u);
    EXPECT_EQ(std::string(bytes, 3), "1\r\n");
    CloseFile(opened.handle);

    EXPECT_EQ(DeleteMatchingFiles("Q:\\LISTS\\cd1*.lst", true), 0);
    EXPECT_EQ(::GetFileAttributesW((L"\\\\?\\" + deep + L"\\LISTS\\cd1.lst").c_str()), INVALID_FILE_ATTRIBUTES);
    RemoveLongTree(L"\\\\?\\" + Here() + L"\\" + std::wstring(40, L'a'));
}

TEST_F(WindowsNamesTest, RefusalsComeBeforeAnyHostCallAndNamesAreNeverCut) {
    const struct {
        std::string dos;
        int error;
    } cases[] = {
        {"", 64},
        {"A*.LST", 64},
        {"A?.LST", 64},
        {std::string("A\0B", 3), 64},
        {std::string(256, 'n'), 64},
        {std::string(255, 'n'), 53},   // 255 characters is a name, looked for whole
        {"NOWHERE\\cd1.lst", 76},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dos.size() > 20 ? std::to_string(c.dos.size()) + " characters" : c.dos);
        EXPECT_EQ(OpenExistingFile(c.dos, HostAccess::Read).error, c.error);
    }
    // 255 characters: the file is made with its whole name.
    scratch_.WriteFile(std::string(255, 'n'), "");
    const OpenOutcome whole = OpenExistingFile(std::string(255, 'n'), HostAccess::Read);
    EXPECT_EQ(whole.error, 0);
    CloseFile(whole.handle);
}

}  // namespace
