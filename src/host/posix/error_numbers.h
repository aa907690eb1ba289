// The POSIX back end's table from errno to the program's error numbers.
#pragma once

#include <string_view>

// Maps a failed host call's errno to an error number. ENOENT is 53 when the
// directory holding hostPath exists and 76 when it does not.
int PlatformErrorNumber(int hostErrno, std::string_view hostPath);
