// DOS names taken apart: the refusals, the drive and its DOS_DRIVE_X root,
// and the components between separators.
#include "dos/dos_names.h"

#include <array>
#include <utility>

#include "host/error_numbers.h"
#include "host/process.h"

namespace {

bool HoldsNul(std::string_view name) { return name.find('\0') != std::string_view::npos; }

// What a byte is to a name: part of a component, a separator, or refused
// in a name ("*", "?" and NUL). One look per byte, as a name is taken apart
// for every file the run touches.
enum class NameByte : unsigned char { Plain, Separator, Refused };

constexpr std::array<NameByte, 256> NameBytes = [] {
    std::array<NameByte, 256> roles{};
    roles['\\'] = roles['/'] = NameByte::Separator;
    roles['*'] = roles['?'] = roles[0] = NameByte::Refused;
    return roles;
}();

NameByte RoleOf(char c) { return NameBytes[static_cast<unsigned char>(c)]; }

// True when the name begins with a drive: a letter and ":".
bool StartsWithDrive(std::string_view name) {
    const char first = name.empty() ? '\0' : name[0];
    const bool letter = (first >= 'A' && first <= 'Z') || (first >= 'a' && first <= 'z');
    return letter && name.size() >= 2 && name[1] == ':';
}

// Where the name starts, with the drive's root from its DOS_DRIVE_X, and
// what follows its drive.
std::string_view TakeStart(std::string_view name, DosName& parts) {
    const char first = name.empty() ? '\0' : name[0];
    if (StartsWithDrive(name)) {
        parts.start = DosStart::Drive;
        parts.drive = (first >= 'a') ? static_cast<char>(first - 'a' + 'A') : first;
        char variable[] = "DOS_DRIVE_?";
        variable[sizeof variable - 2] = parts.drive;
        std::string root;
        if (HostEnvironmentVariable({variable, sizeof variable - 1}, &root) && !root.empty()) parts.driveRoot = std::move(root);
        return name.substr(2);
    }
    parts.start = IsDosSeparator(first) ? DosStart::Root : DosStart::CurrentDirectory;
    return name;
}

// The components between separators; false at a byte a name refuses. "."
// and ".." are resolved in the text, as DOS does, before the host sees the
// name: what a component is on the host (missing, a file, a link) never
// matters. A ".." with nothing left to go up from stays at the root of the
// drive or of "\", so no name leaves its start; in a name relative to the
// current directory it is kept, for the host to take from there.
bool TakeComponents(std::string_view rest, DosName& parts) {
    std::vector<std::string>& components = parts.components;
    std::size_t at = 0;
    while (at < rest.size()) {
        std::size_t end = at;
        for (; end < rest.size(); ++end) {
            const NameByte role = RoleOf(rest[end]);
            if (role == NameByte::Separator) break;
            if (role == NameByte::Refused) return false;
        }
        const std::string_view component = rest.substr(at, end - at);
        at = end + 1;
        if (component.empty() || component == ".") continue;
        if (component == "..") {
            if (!components.empty() && components.back() != "..") {
                components.pop_back();
                continue;
            }
            if (parts.start != DosStart::CurrentDirectory) continue;
        }
        components.emplace_back(component);
    }
    return true;
}

DosName Refused() {
    DosName parts;
    parts.error = ErrBadFileName;
    return parts;
}

}  // namespace

DosName ParseDosName(std::string_view dosName) {
    DosName parts;
    if (dosName.empty() || dosName.size() > MaxDosNameLength || !TakeComponents(TakeStart(dosName, parts), parts)) {
        return Refused();
    }
    return parts;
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
    if (directory.size() > MaxDosNameLength || !TakeComponents(directory, pattern.directory)) {
        pattern.directory = Refused();
        return pattern;
    }
    pattern.pattern = last == rest.size() ? std::string("*") : std::string(rest.substr(last));
    return pattern;
}
