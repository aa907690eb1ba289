// DOS names as the program forms them, taken apart before any host call:
// where a name starts (a drive, the root, the current directory) and its
// components. Mapping the parts to a host path is the host's (host_names.h).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

constexpr std::size_t MaxDosNameLength = 255;

enum class DosStart {
    CurrentDirectory,   // "SITE\LISTS"
    Root,               // "\SITE\LISTS": the root of the current drive
    Drive,              // "C:\SITE" and "C:SITE"
};

struct DosName {
    int error = 0;   // 64 for a refused name; the other fields are then empty
    DosStart start = DosStart::CurrentDirectory;
    char drive = 0;   // 'A' to 'Z' when start is Drive
    // The drive's DOS_DRIVE_X, as the host environment gives it; none when
    // the variable is unset or empty.
    std::optional<std::string> driveRoot;
    // The components: "\" and "/" both separate, empty components (doubled
    // separators) are dropped, "." is dropped and ".." takes away the
    // component before it. A ".." at the root of a drive or of "\" stays
    // there; only a name relative to the current directory may still begin
    // with "..", which the host takes from that directory.
    // A name without components ("C:", "\") is the start directory itself;
    // a trailing separator names what the components lead to, as without.
    std::vector<std::string> components;
};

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

bool IsDosSeparator(char c);
