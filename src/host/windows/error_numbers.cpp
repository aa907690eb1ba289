// The Windows back end's one table that sorts a GetLastError() code into
// error numbers.
#include "host/windows/error_numbers.h"

#include <windows.h>

#include "host/error_numbers.h"

namespace {

// Codes 00h to 21h, as DOS gives them.
constexpr unsigned char DosCodes[0x22] = {
    51,   // 00h  (no error: a failure without a reason)
    75,   // 01h  invalid function
    53,   // 02h  file not found
    76,   // 03h  path not found
    67,   // 04h  too many open files
    75,   // 05h  access denied
    51,   // 06h  invalid handle
    241,  // 07h  memory control blocks destroyed
    7,    // 08h  not enough memory
    241,  // 09h  invalid memory block
    241,  // 0Ah  invalid environment
    51,   // 0Bh  invalid format
    51,   // 0Ch  invalid access code
    51,   // 0Dh  invalid data
    7,    // 0Eh  out of memory (on DOS: reserved, 68)
    68,   // 0Fh  invalid drive
    75,   // 10h  the current directory cannot be removed
    74,   // 11h  not the same device
    53,   // 12h  no more files
    70,   // 13h  write-protected
    68,   // 14h  unknown unit
    71,   // 15h  drive not ready
    51,   // 16h  unknown command
    72,   // 17h  data (CRC) error
    51,   // 18h  bad request length
    72,   // 19h  seek error
    72,   // 1Ah  unknown medium
    72,   // 1Bh  sector not found
    27,   // 1Ch  printer out of paper
    72,   // 1Dh  write fault
    72,   // 1Eh  read fault
    57,   // 1Fh  general failure
    70,   // 20h  sharing violation
    70,   // 21h  lock violation
};

// The drive letter of a path "X:\...", "\\?\X:\..." or "\\.\X:\...", or 0.
wchar_t DriveLetterOf(const std::wstring& path) {
    std::size_t at = 0;
    if (path.size() >= 4 && path[0] == L'\\' && path[1] == L'\\' && (path[2] == L'?' || path[2] == L'.') &&
        path[3] == L'\\') {
        at = 4;
    }
    if (path.size() < at + 2 || path[at + 1] != L':') return 0;
    const wchar_t letter = path[at];
    if ((letter >= L'A' && letter <= L'Z') || (letter >= L'a' && letter <= L'z')) return letter;
    return 0;
}

}  // namespace

int WindowsErrorNumber(std::uint32_t code) {
    if (code < sizeof DosCodes) return DosCodes[code];
    switch (code) {
        case ERROR_HANDLE_DISK_FULL:        // 27h
        case ERROR_DISK_FULL:               // 70h
            return ErrDiskFull;
        case ERROR_INVALID_NAME:            // 7Bh
        case ERROR_BAD_PATHNAME:            // A1h
        case ERROR_FILENAME_EXCED_RANGE:    // CEh
            return ErrBadFileName;
        default:
            return ErrAccessDenied;
    }
}

int PlatformErrorNumber(std::uint32_t code, const std::wstring& hostPath) {
    if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) {
        if (const wchar_t letter = DriveLetterOf(hostPath); letter != 0) {
            const wchar_t root[] = {letter, L':', L'\\', L'\0'};
            if (::GetDriveTypeW(root) == DRIVE_NO_ROOT_DIR) return ErrDriveNotAvailable;
        }
    }
    return WindowsErrorNumber(code);
}
