// The Windows error table, row by row: the DOS codes 00h to 21h with their
// DOS numbers (0Eh, out of memory on Windows, is 7), a full disk, bad names,
// everything else above 21h, and a missing drive letter.
#include "host/windows/error_numbers.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(WindowsErrorTable, EveryDosCodeHasItsNumber) {
    const int expected[0x22] = {
        51, 75, 53, 76, 67, 75, 51, 241,   // 00h-07h
        7, 241, 241, 51, 51, 51, 7, 68,    // 08h-0Fh
        75, 74, 53, 70, 68, 71, 51, 72,    // 10h-17h
        51, 72, 72, 72, 27, 72, 72, 57,    // 18h-1Fh
        70, 70,                            // 20h, 21h
    };
    for (std::uint32_t code = 0; code < 0x22; ++code) {
        SCOPED_TRACE(code);
        EXPECT_EQ(WindowsErrorNumber(code), expected[code]);
    }
}

TEST(WindowsErrorTable, CodesAboveTheDosOnes) {
    const struct {
        std::uint32_t code;
        int number;
    } rows[] = {
        {ERROR_HANDLE_DISK_FULL, 61},      // 27h
        {ERROR_DISK_FULL, 61},             // 70h
        {ERROR_INVALID_NAME, 64},          // 7Bh
        {ERROR_BAD_PATHNAME, 64},          // A1h
        {ERROR_FILENAME_EXCED_RANGE, 64},  // CEh
        {0x22, 75},                        // wrong disk
        {ERROR_HANDLE_EOF, 75},            // 26h
        {ERROR_FILE_EXISTS, 75},           // 50h
        {ERROR_ALREADY_EXISTS, 75},        // B7h
        {ERROR_DIRECTORY, 75},             // 10Bh
        {ERROR_NOT_ENOUGH_QUOTA, 75},      // 5ADh
        {0xFFFFFFFFu, 75},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.code);
        EXPECT_EQ(WindowsErrorNumber(row.code), row.number);
    }
}

// A letter no drive has, from the drives Windows reports.
wchar_t MissingDrive() {
    const DWORD drives = ::GetLogicalDrives();
    for (int i = 25; i >= 0; --i) {
        if ((drives & (1u << i)) == 0) return static_cast<wchar_t>(L'A' + i);
    }
    return 0;
}

TEST(WindowsErrorTable, NotFoundOnAMissingDriveIsDriveNotAvailable) {
    const wchar_t missing = MissingDrive();
    ASSERT_NE(missing, 0) << "every drive letter is in use";
    std::wstring current(MAX_PATH, L'\0');
    current.resize(::GetCurrentDirectoryW(MAX_PATH, current.data()));
    const std::wstring present = current.substr(0, 2);   // "X:" of the current directory
    const std::wstring absent = std::wstring(1, missing) + L":";

    for (const std::uint32_t code : {ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND}) {
        SCOPED_TRACE(code);
        for (const std::wstring& prefix : {std::wstring(), std::wstring(L"\\\\?\\")}) {
            EXPECT_EQ(PlatformErrorNumber(code, prefix + absent + L"\\SITE\\cd1.lst"), 68);
            EXPECT_EQ(PlatformErrorNumber(code, prefix + present + L"\\no such\\cd1.lst"),
                      WindowsErrorNumber(code));
        }
    }
    // Other failures on a missing drive keep their own number.
    EXPECT_EQ(PlatformErrorNumber(ERROR_ACCESS_DENIED, absent + L"\\x"), 75);
}

}  // namespace
