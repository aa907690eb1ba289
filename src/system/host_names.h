// Maps DOS names, as the program forms them, to host paths.
//
// "\" and "/" both separate components; "X:" at the start names a drive whose
// root is the host directory in DOS_DRIVE_X; a leading separator starts at the
// host root; anything else is relative to the current directory. Each existing
// component is found whatever its letter case (the exact name wins, then an
// entry equal to it ignoring ASCII case); a missing one keeps its case.
// Directory listings are cached, so resolving many names in one directory
// stays linear. A listing is checked against the directory's times and kept
// current by the host layer's own creates and deletes; once many names have
// been resolved or a large directory read, and where the host reports
// changes (inotify), it is kept current by those reports instead: a name then
// costs no look at its directories, and the directory part of a name already
// resolved is not resolved again while nothing on its way changed.
#pragma once

#include <string>
#include <string_view>
#include <vector>

constexpr std::size_t MaxDosNameLength = 255;

struct MappedName {
    std::string hostPath;   // valid when error is 0
    int error = 0;          // 64 bad name, 68 drive not available
};

// Refuses, before any host call, an empty name, one holding "*", "?" or NUL,
// and one longer than MaxDosNameLength (64), and an unset drive (68).
MappedName MapDosName(std::string_view dosName);

// Like MapDosName, but the last component may hold "*" and "?": returns the
// host directory and leaves the pattern component, unresolved, in `pattern`.
// An empty last component (a pattern ending in a separator or ":") gives "*".
struct MappedPattern {
    std::string hostDir;
    std::string pattern;
    int error = 0;
};
MappedPattern MapDosPattern(std::string_view dosPattern);

// True when `name` matches `pattern` ignoring ASCII case; "*" matches any run
// of characters, "?" any one character.
bool WildcardMatch(std::string_view pattern, std::string_view name);

// One entry of a directory listing.
struct DirectoryEntry {
    std::string name;
    bool regularOrLink = false;   // a regular file or a symbolic link
};

// The entries of a host directory whose names match `pattern` as
// WildcardMatch does, from the cache when it is current; a pattern without
// "*" or "?" is looked up, not matched against every entry. The matches come
// in the directory's order (as read, then as created since). Returns false
// (errno set) when the directory cannot be read.
bool MatchingEntries(const std::string& hostDir, std::string_view pattern, std::vector<DirectoryEntry>* found);

// Keep the cache current after the host layer itself created or removed
// hostPath (or `name` in hostDir); a create is one made exclusively.
void NoteEntryCreated(std::string_view hostPath, bool regularOrLink);
void NoteEntryRemoved(std::string_view hostPath);
void NoteEntryRemoved(std::string_view hostDir, std::string_view name);

// Drops every cached listing (tests that change directories behind the
// program's back), and the change reports with them.
void ForgetDirectoryListings();

// Change reports are used once this many names have been resolved since the
// start (or ForgetDirectoryListings), or a directory of this many entries has
// been read; fewer are cheaper checked by times.
constexpr int NamesBeforeChangeReports = 1000;
constexpr std::size_t EntriesBeforeChangeReports = 1000;
