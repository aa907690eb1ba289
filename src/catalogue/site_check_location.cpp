// A DOS name looked up on the host, step by step where it leads nowhere.
#include "catalogue/site_check_location.h"

#include <cstddef>

#include "catalogue/site_check_report.h"
#include "dos/dos_names.h"
#include "host/error_numbers.h"
#include "host/files.h"

namespace site_check {

namespace {

// The first step of the name's way that is not there, in words.
std::string MissingStep(const DosName& parts) {
    // The copy keeps everything of the name but its components, which are then put back one at a
    // time.
    DosName way = parts;
    way.components.clear();
    std::string previous;
    // One pass more than there are components: pass 0 looks at the bare start, pass i at the first
    // i components. For \A\B that is the root, then \A, then \A\B.
    for (std::size_t i = 0; i <= parts.components.size(); ++i) {
        const HostName at = HostNameOf(way);
        HostEntryKind kind = HostEntryKind::Other;
        const int error = HostEntryKindOf(at, &kind);
        const std::string path = HostPathForReading(at);
        const std::string here = "\"" + path + "\"";
        if (error == ErrFileNotFound || error == ErrPathNotFound) {
            if (i == 0) return "missing: its start " + here + " does not exist";
            // The step that failed is the component added at the end of the pass before, and
            // `previous` is the path of the directory it was looked for in.
            return "missing: no " + Quoted(parts.components[i - 1]) + " in " + previous;
        }
        if (error != ErrNone) return here + " cannot be looked at: " + ErrorText(error);
        // The last component may be a file, so the loop ends before the directory test, which
        // holds only for steps with more to come.
        if (i == parts.components.size()) break;
        if (kind != HostEntryKind::Directory) return "missing: " + here + " is not a directory";
        way.components.push_back(parts.components[i]);
        previous = here;
    }
    // Reached when every step was found after all, for instance when the entry appeared between
    // Locate's look and this one.
    return "missing";
}

}  // namespace

// Three stages, each needing the one before: parse the DOS name, map it to a host name, ask the
// host what is there. The first to fail sets `error` and leaves `exists` false. `words` begins
// with its own ": " or " -> ", because callers append it straight to the quoted name.
Location Locate(std::string_view dosName) {
    Location location;
    location.parts = ParseDosName(dosName);
    location.error = location.parts.error;
    if (location.error != ErrNone) {
        location.words = ": " + ErrorText(location.error);
        return location;
    }
    const HostName host = HostNameOf(location.parts);
    if (host.error != ErrNone) {
        location.error = host.error;
        location.words = ": " + ErrorText(host.error);
        if (host.error == ErrDriveNotAvailable) {
            location.words += ": DOS_DRIVE_" + std::string(1, location.parts.drive) + " is unset or empty";
            // The cure the run's explanation gives.
            if (const std::string cure = HostCureFor(location.parts, host.error); !cure.empty()) {
                location.words += " (" + cure + ")";
            }
        }
        return location;
    }
    location.words = " -> \"" + HostPathForReading(host) + "\": ";
    location.error = HostEntryKindOf(host, &location.kind);
    location.exists = location.error == ErrNone;
    if (location.exists) {
        location.words += location.kind == HostEntryKind::Directory ? "exists, a directory"
                          : location.kind == HostEntryKind::File    ? "exists"
                                                                    : "exists, not a file or directory";
    } else {
        // Taken for any error of the look, not just a missing entry; MissingStep walks the way
        // again from its start and words the other errors too.
        location.words += MissingStep(location.parts);
    }
    return location;
}

Text DirectoryName(const Text& name) { return name.empty() ? Text("\\") : name; }

}  // namespace site_check
