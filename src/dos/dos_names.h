// DOS names as the program forms them, taken apart before any host call:
// where a name starts (a drive, the root, the current directory) and its
// components (host/dos_name.h). Mapping the parts to a host path is the
// host's (host/names.h).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "host/dos_name.h"

constexpr std::size_t MaxDosNameLength = 255;

// Refuses (64), before any host call, an empty name, one holding "*", "?"
// or NUL, and one longer than MaxDosNameLength: a name is never cut.
DosName ParseDosName(std::string_view dosName);

// A pattern: its directory part as a DosName (the same refusals, applied to
// the directory part; a drive alone or "\" is the directory) and the last
// component, which may hold "*" and "?". An empty last component (a pattern
// ending in a separator or ":") is "*".
struct DosPattern {
    DosName directory;
    std::string pattern;
};
DosPattern ParseDosPattern(std::string_view dosPattern);

constexpr bool IsDosSeparator(char c) { return c == '\\' || c == '/'; }
