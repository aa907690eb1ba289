// The Windows back end's table from GetLastError() codes to the program's
// error numbers.
#pragma once

#include <cstdint>
#include <string>

// Codes 00h to 21h are the DOS error codes and take their DOS numbers,
// except 0Eh (out of memory on Windows), which is 7. A full disk is 61, a
// bad name 64, and every other code above 21h 75.
int WindowsErrorNumber(std::uint32_t code);

// As WindowsErrorNumber, for a failed call on hostPath: a file or path not
// found on a drive letter that does not exist is 68.
int PlatformErrorNumber(std::uint32_t code, const std::wstring& hostPath);
