// DOS names taken apart: the refusals, the drive and its DOS_DRIVE_X root,
// and the components between separators.
#include "dos/dos_names.h"

#include "host/error_numbers.h"
#include "host/process.h"

namespace {

bool HoldsNul(std::string_view name) { return name.find('\0') != std::string_view::npos; }

// "*" or "?" in the name (NUL too, when `orNul`): one pass over its bytes.
bool HoldsWildcard(std::string_view name, bool orNul = false) {
    for (const char c : name)
        if (c == '*' || c == '?' || (orNul && c == '\0')) return true;
    return false;
}

// Where the name starts, and what follows its drive.
std::string_view TakeStart(std::string_view name, DosName& parts) {
    const char first = name.empty() ? '\0' : name[0];
    const bool letter = (first >= 'A' && first <= 'Z') || (first >= 'a' && first <= 'z');
    if (letter && name.size() >= 2 && name[1] == ':') {
        parts.start = DosStart::Drive;
        parts.drive = (first >= 'a') ? static_cast<char>(first - 'a' + 'A') : first;
        std::optional<std::string> root = HostEnvironmentVariable(std::string("DOS_DRIVE_") + parts.drive);
        if (root && !root->empty()) {
            parts.driveRoot = std::move(root);
        } else {
            parts.driveRoot.reset();
        }
        return name.substr(2);
    }
    parts.start = IsDosSeparator(first) ? DosStart::Root : DosStart::CurrentDirectory;
    parts.driveRoot.reset();
    return name;
}

// "." and ".." are resolved in the text, as DOS does, before the host sees
// the name: what a component is on the host (missing, a file, a link) never
// matters. A ".." with nothing left to go up from stays at the root of the
// drive or of "\", so no name leaves its start; in a name relative to the
// current directory it is kept, for the host to take from there.
void AddComponent(std::string_view component, DosName& parts) {
    std::vector<std::string>& components = parts.components;
    if (component == ".") return;
    if (component == "..") {
        if (!components.empty() && components.back() != "..") {
            components.pop_back();
            return;
        }
        if (parts.start != DosStart::CurrentDirectory) return;
    }
    components.emplace_back(component);
}

void TakeComponents(std::string_view rest, DosName& parts) {
    // Room for the components of the usual names at once: a name is taken
    // apart for each file the run touches.
    parts.components.reserve(8);
    std::size_t at = 0;
    while (at < rest.size()) {
        std::size_t end = at;
        while (end < rest.size() && !IsDosSeparator(rest[end])) ++end;
        if (end > at) AddComponent(rest.substr(at, end - at), parts);
        at = end + 1;
    }
}

DosName Refused() {
    DosName parts;
    parts.error = ErrBadFileName;
    return parts;
}

}  // namespace

DosName ParseDosName(std::string_view dosName) {
    DosName parts;
    ParseDosNameInto(dosName, parts);
    return parts;
}

void ParseDosNameInto(std::string_view dosName, DosName& parts) {
    parts.components.clear();
    if (dosName.empty() || dosName.size() > MaxDosNameLength || HoldsWildcard(dosName, /*orNul=*/true)) {
        parts.error = ErrBadFileName;
        parts.start = DosStart::CurrentDirectory;
        parts.drive = 0;
        parts.driveRoot.reset();
        return;
    }
    parts.error = 0;
    parts.drive = 0;
    TakeComponents(TakeStart(dosName, parts), parts);
}

DosPattern ParseDosPattern(std::string_view dosPattern) {
    DosPattern pattern;
    if (dosPattern.empty() || HoldsNul(dosPattern)) {
        pattern.directory = Refused();
        return pattern;
    }
    const std::string_view rest = TakeStart(dosPattern, pattern.directory);
    std::size_t last = rest.size();
    while (last > 0 && !IsDosSeparator(rest[last - 1])) --last;
    const std::string_view directory = rest.substr(0, last);
    if (directory.size() > MaxDosNameLength || HoldsWildcard(directory)) {
        pattern.directory = Refused();
        return pattern;
    }
    TakeComponents(directory, pattern.directory);
    pattern.pattern = last == rest.size() ? std::string("*") : std::string(rest.substr(last));
    return pattern;
}
