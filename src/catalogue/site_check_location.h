// Where a DOS name of the site leads on the host, and what is there, in the
// words of a line of the site check.
#pragma once

#include <string>
#include <string_view>

#include "dos/text.h"
#include "host/dos_name.h"
#include "host/names.h"

namespace site_check {

struct Location {
    DosName parts;
    int error = 0;          // the name's or the host's error; 53 or 76 when nothing is there
    bool exists = false;
    HostEntryKind kind = HostEntryKind::Other;
    std::string words;      // the line's ending: "exists", or why not
};

// Looks the name up, and for a name that leads nowhere, the first step of
// its way that is not there.
Location Locate(std::string_view dosName);

// A directory as a run names it: an empty name is the root of the drive.
Text DirectoryName(const Text& name);

}  // namespace site_check
