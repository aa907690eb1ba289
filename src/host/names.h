// DOS names on the host: the parts of a DOS name (dos_names.h) become the
// host path the host's file functions take, and the listings of directories
// by the same service, so that a listing and the names found in it agree.
// How is each back end's own: on POSIX each component is found ignoring
// ASCII case, the exact spelling winning, and one with bytes from 80h up
// also in UTF-8 (cp437_names.h), the last few directories named held with
// their listings; elsewhere the parts may simply be joined.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/ascii_case.h"
#include "host/dos_name.h"
#include "host/innermost.h"

// A path in the host's own characters: bytes on POSIX, UTF-16 on Windows.
using HostPathText = std::filesystem::path::string_type;

// A directory the names back end holds for the names in it, as only that
// back end reads it: the files back end of the same host hands it back.
// None when it holds none; a token of a directory no longer held names none.
enum class HostDirectoryToken : std::uint64_t { None = 0 };

// A name as the host's file functions take it. `path` is the whole host
// path. A back end that holds a directory for the names in it gives its
// token in `directory` and the name in that directory in `leaf`; with none,
// `path` is used whole.
struct HostName {
    int error = 0;   // 68 a drive the host has no root for; 64 a name the host refuses
    HostPathText path;
    HostDirectoryToken directory = HostDirectoryToken::None;
    HostPathText leaf;
    // Where the back end's listing of `directory` gave the entry, as the
    // listing's HostEntry said; 0 when unknown. Checked before it is used.
    std::uint32_t place = 0;
};

// What the back end keeps of directories for one run (on POSIX the last few
// directories its names were found in, held open with their listings),
// made at the run's start and let go at its end. Names are found through
// the innermost one alive; with none, nothing is kept and every name is
// found from its start.
class HostNamesOfRun : public Innermost<HostNamesOfRun> {
public:
    HostNamesOfRun();
    ~HostNamesOfRun();

    struct Kept;   // the back end's own
    Kept& kept() { return *kept_; }

private:
    std::unique_ptr<Kept> kept_;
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

// The kinds of entry a listing tells apart.
enum class HostEntryKind { File, Link, Directory, Other };

struct HostEntry {
    std::string name;   // in the program's bytes
    HostEntryKind kind = HostEntryKind::Other;
    // Where the back end's listing holds it, for the entry's deletion
    // (found there without a lookup: a purge deletes thousands); 0 when the
    // back end gives none.
    std::uint32_t place = 0;
};

// An entry of a listing of `directory`, with its place in the listing.
HostName HostNameIn(const HostName& directory, const HostEntry& entry);

// Which entries a listing gives: those whose name equals `text` ignoring
// ASCII case (`whole`), or begins with it and ends with `suffix` ignoring
// ASCII case, the two not overlapping.
struct HostEntryFilter {
    std::string_view text;
    bool whole = false;
    std::string_view suffix;
};

// True when `name` passes the filter.
inline bool PassesFilter(std::string_view name, const HostEntryFilter& filter) {
    return filter.whole ? SameIgnoringAsciiCase(name, filter.text)
                        : FramedIgnoringAsciiCase(name, filter.text, filter.suffix);
}

// The entries of `directory` (from HostDirectoryOf) that pass the filter, in
// the directory's order ("." and ".." never), as the names in it are found:
// the listing is the names service's, on every host. `entries` holds them
// and nothing it held before. 76 when the directory does not exist.
int HostListDirectory(const HostName& directory, const HostEntryFilter& filter, std::vector<HostEntry>* entries);

// For messages, as UTF-8 a terminal shows as it is: a host path, and an
// entry name as a listing gives it (on POSIX the host's bytes, UTF-8 kept
// and every other byte as its code page 437 glyph).
std::string HostPathForReading(const HostName& name);
std::string HostEntryForReading(std::string_view entryName);
// The same host path whole, from the root, for a message that tells where
// a file was looked for: a relative one after the current directory.
std::string HostFullPathForReading(const HostName& name);

// For the explanation of a refusal `error` of a name with these parts, the
// cure in words (UTF-8), or empty when there is none to tell: a drive
// without its DOS_DRIVE_X names the variable and what it must hold, and a
// DOS_DRIVE_X whose directory is missing names that directory.
std::string HostCureFor(const DosName& name, int error);

// The lines of --help that say how names reach this host.
std::string_view HostNamesHelp();
