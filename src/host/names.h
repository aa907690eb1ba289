// DOS names on the host: the parts of a DOS name (dos_names.h) become the
// host path the host's file functions take. How is each back end's own: on
// POSIX each component is found ignoring ASCII case, the exact spelling
// winning, and one with bytes from 80h up also in UTF-8 (cp437_names.h);
// elsewhere the parts may simply be joined.
//
// Cached on POSIX: the last few directories named, each open as a handle with its listing folded by case.
// Checked at every name: one stat of the directory's path, which must lead to it with its times unmoved.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "host/dos_name.h"

// A path in the host's own characters: bytes on POSIX, UTF-16 on Windows.
using HostPathText = std::filesystem::path::string_type;

// A name as the host's file functions take it, valid until the next name is
// mapped. `path` is the whole host path. A back end that holds a directory
// open for the names in it gives its handle in `directory` and the name in
// that directory in `leaf`; -1 when it holds none, and `path` is used whole.
struct HostName {
    int error = 0;   // 68 a drive the host has no root for; 64 a name the host refuses
    HostPathText path;
    int directory = -1;
    HostPathText leaf;
};

// A file's (or directory's) name: every component resolved as the host does.
// A name refused by its parse keeps its error.
HostName HostNameOf(const DosName& name);

// A directory, for its listing and the entries in it: the directory itself,
// not one of its entries, is what `directory` holds when given.
HostName HostDirectoryOf(const DosName& directory);

// An entry of a listing of `directory` (from HostDirectoryOf), by the name
// the listing gave.
HostName HostNameIn(const HostName& directory, std::string_view entryName);

// The back end's file functions report their own creates (a regular file
// made exclusively) and removals, so that what it keeps of a directory stays
// current. A back end that keeps nothing ignores them.
void HostNoteCreated(const HostName& name);
void HostNoteRemoved(const HostName& name);

// For messages, as UTF-8 a terminal shows as it is: a host path, and an
// entry name as a listing gives it (on POSIX the host's bytes, UTF-8 kept
// and every other byte as its code page 437 glyph).
std::string HostPathForReading(const HostName& name);
std::string HostEntryForReading(std::string_view entryName);

// For the explanation of a refusal `error` of a name with these parts, the
// cure in words (UTF-8), or empty when there is none to tell: a drive
// without its DOS_DRIVE_X names the variable and what it must hold, and a
// DOS_DRIVE_X whose directory is missing names that directory.
std::string HostCureFor(const DosName& name, int error);

// The lines of --help that say how names reach this host.
std::string_view HostNamesHelp();
