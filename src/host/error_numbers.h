// The program's error numbers, the ones its error report shows. Every host
// operation returns one (0 for success); each back end sorts its own
// failures into them (host/posix/error_numbers.h, host/windows/...).
#pragma once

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

