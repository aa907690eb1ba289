// A DOS name taken apart: where it starts (a drive, the root, the current
// directory) and its components. The program's name rules (dos/dos_names.h)
// make it; the names service (host/names.h) maps it to a host path.
#pragma once

#include <optional>
#include <string>
#include <vector>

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
