// DOS names taken apart: the refusals, the drive and its DOS_DRIVE_X root,
// and the components between separators.
#include "dos/dos_names.h"

#include <algorithm>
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

// Where the name starts, and what follows its drive. The drive's root is
// read into the storage the parts keep.
std::string_view TakeStart(std::string_view name, DosName& parts) {
    const char first = name.empty() ? '\0' : name[0];
    if (StartsWithDrive(name)) {
        parts.start = DosStart::Drive;
        parts.drive = (first >= 'a') ? static_cast<char>(first - 'a' + 'A') : first;
        char variable[] = "DOS_DRIVE_?";
        variable[sizeof variable - 2] = parts.drive;
        if (!parts.driveRoot) parts.driveRoot.emplace();
        if (!HostEnvironmentVariable({variable, sizeof variable - 1}, &*parts.driveRoot) || parts.driveRoot->empty()) parts.driveRoot.reset();
        return name.substr(2);
    }
    parts.start = IsDosSeparator(first) ? DosStart::Root : DosStart::CurrentDirectory;
    parts.driveRoot.reset();
    return name;
}

// The components between separators, into the strings the parts already
// hold; false at a byte a name refuses. "." and ".." are resolved in the
// text, as DOS does, before the host sees the name: what a component is on
// the host (missing, a file, a link) never matters. A ".." with nothing left
// to go up from stays at the root of the drive or of "\", so no name leaves
// its start; in a name relative to the current directory it is kept, for
// the host to take from there.
bool TakeComponents(std::string_view rest, DosName& parts) {
    std::vector<std::string>& components = parts.components;
    std::size_t used = 0;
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
            if (used > 0 && components[used - 1] != "..") {
                --used;
                continue;
            }
            if (parts.start != DosStart::CurrentDirectory) continue;
        }
        if (used == components.size()) {
            components.emplace_back(component);
        } else if (components[used] != component) {
            components[used].assign(component);
        }
        ++used;
    }
    components.resize(used);
    return true;
}

DosName Refused() {
    DosName parts;
    parts.error = ErrBadFileName;
    return parts;
}

// True when `leaf` is a component taken as it is: no separator, no refused
// byte, neither "." nor "..".
bool PlainComponent(std::string_view leaf) {
    if (leaf.empty() || leaf == "." || leaf == "..") return false;
    for (const char c : leaf) {
        if (RoleOf(c) != NameByte::Plain) return false;
    }
    return true;
}

}  // namespace

DosName ParseDosName(std::string_view dosName) {
    KeptDosName kept;
    ParseDosNameInto(dosName, kept);
    return std::move(kept.parts);
}

void ParseDosNameInto(std::string_view dosName, KeptDosName& kept) {
    DosName& parts = kept.parts;
    const std::size_t directorySize = kept.directoryText.size();
    if (kept.reusable && dosName.size() <= MaxDosNameLength && dosName.size() >= directorySize &&
        dosName.substr(0, directorySize) == kept.directoryText) {
        // Without a directory text the name must not start with a drive of its own.
        const std::string_view leaf(dosName.data() + directorySize, dosName.size() - directorySize);
        if (PlainComponent(leaf) && !(kept.directoryText.empty() && StartsWithDrive(leaf))) {
            TakeStart(dosName, parts);   // the drive's root as the environment has it now
            parts.components.back().assign(leaf);
            return;
        }
    }

    parts.error = 0;
    parts.drive = 0;
    if (dosName.empty() || dosName.size() > MaxDosNameLength || !TakeComponents(TakeStart(dosName, parts), parts)) {
        parts.components.clear();
        parts.error = ErrBadFileName;
        parts.start = DosStart::CurrentDirectory;
        parts.drive = 0;
        parts.driveRoot.reset();
        kept.reusable = false;
        return;
    }
    std::size_t leafAt = dosName.size();
    while (leafAt > 0 && !IsDosSeparator(dosName[leafAt - 1])) --leafAt;
    if (leafAt == 0 && StartsWithDrive(dosName)) leafAt = 2;   // "C:X": in the drive's current directory
    kept.reusable = PlainComponent(dosName.substr(leafAt));
    if (kept.reusable) kept.directoryText.assign(dosName.substr(0, leafAt));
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
