// Error numbers of the error report, their meaning in words, and the one
// table that sorts a host (errno) failure into them.
#pragma once

#include <string_view>

enum ErrorNumber : int {
    ErrNone = 0,
    ErrServiceLacks = 5,       // an empty delete pattern
    ErrArithmetic = 6,         // a number does not fit a 16-bit integer
    ErrNoMemory = 7,
    ErrStringTooLong = 15,
    ErrUnexpected = 51,
    ErrBadFileNumber = 52,     // a file operation on a file that is not open
    ErrFileNotFound = 53,
    ErrDeviceFailure = 57,
    ErrDiskFull = 61,
    ErrInputPastEnd = 62,
    ErrBadFileName = 64,
    ErrTooManyFiles = 67,
    ErrDriveNotAvailable = 68,
    ErrWriteProtected = 70,    // read-only file system, sharing or busy
    ErrNotSameDevice = 74,
    ErrAccessDenied = 75,
    ErrPathNotFound = 76,
};

// Short words for an error number, e.g. "path not found".
std::string_view ErrorWords(int errorNumber);

// Maps a failed host call's errno to an error number. ENOENT is 53 when the
// directory holding hostPath exists and 76 when it does not.
int PlatformErrorNumber(int hostErrno, std::string_view hostPath);
