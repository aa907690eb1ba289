// A scratch site for the targets of the whole run and the site check, built
// afresh from each input: romlist.cfg, FAREA.DAT under B\MWORK, old lists in
// L, and what the configuration's names lead to.
//
// Input: a flags byte, a byte choosing the old lists, with flag 80h three
// bytes of a file-size limit for the run (little-endian), the length of
// romlist.cfg and its bytes, then (with flag 20h) each chosen old list's
// bytes after a byte giving their length, then the database: raw bytes, or
// groups of three bytes (a CD number, little-endian, and a repeat count)
// each giving that many records, with one or two bytes left over giving a
// partial record after them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/console.h"

// What the site holds before the program starts.
struct FuzzSite {
    std::string cfg;
    std::string database;                   // the bytes of FAREA.DAT, when it is a file
    enum class Database { File, Missing, NoMwork, Directory } databaseKind = Database::File;
    bool listDirectory = true;              // L exists
    bool directoryList = false;             // L holds a directory CD7.LST
    bool linkList = false;                  // L holds a link cd5.lst to CD2.LST, there or not
    struct OldList {
        std::string name;
        std::string bytes;                  // "old <name>\r\n" unless the input gives them
    };
    std::vector<OldList> oldLists;          // in L
    // The file-size limit the run meets (RLIMIT_FSIZE), in bytes: every
    // write past it fails as a full disk does. With a limit an input may
    // give up to LargestRecordsWithLimit records, so that a list can reach
    // past its first block of 32 KiB.
    std::optional<std::uint64_t> fileSizeLimit;
};
constexpr std::size_t LargestRecords = 600;              // more than nine chunks of 64
constexpr std::size_t LargestRecordsWithLimit = 6000;    // a list of CD 1 of 34893 bytes

// The site an input describes.
FuzzSite DecodeFuzzSite(const std::uint8_t* data, std::size_t size);

// Makes the site in the scratch directory's "site" (removed first) and
// enters it; DOS_DRIVE_C is the site, no other drive is set. Returns the
// site's absolute path.
std::string BuildFuzzSite(const FuzzSite& site);

// Where a DOS name of the configuration leads, by the names service: the
// host path of a file name, or of a pattern's directory; nothing when the
// name or the host refuses it.
std::optional<std::string> HostPathOfName(std::string_view dosName);
std::optional<std::string> HostDirectoryOfPattern(std::string_view dosPattern);

// True when the host path lies inside the site (not above it, not through
// a name outside it): only such runs are made, so that a configuration
// never reaches the rest of the machine.
bool InsideSite(const std::string& site, const std::string& hostPath);

// True when what the configuration names lies inside the site: the
// database and the list directory, where the names lead anywhere (a run
// stopped earlier touches nothing). Only such runs are made, so that a
// configuration never reaches the rest of the machine; and only up to
// LargestCountTried CDs, since each is just one more create.
constexpr int LargestCountTried = 1000;
bool RunStaysInSite(const std::string& site, std::string_view cfg);

// The site's entries by relative path (the site itself as ""): a directory as "/", a file as its
// bytes, one over LargestFileKept bytes (a database of thousands of records)
// as its size and a hash of them; with times, also the mode and
// modification and change times of each entry, or of each entry but the
// directories, whose times change with every file made in them.
constexpr std::size_t LargestFileKept = 64 * 1024;
// `text` with A to Z in small letters, as the names rules fold them.
std::string Lowered(std::string text);

// What a path opened for reading gives (a link followed), nothing where it
// cannot be opened; valid until the next call.
std::string_view BytesOfFile(const std::string& path);
using TreeSnapshot = std::map<std::string, std::string>;
enum class SnapshotTimes { None, All, OfFiles };
TreeSnapshot SnapshotTree(const std::string& root, SnapshotTimes times);

// A console back end of no width and no height that keeps what was shown
// since the last clear: the bytes, and "\n" for each line end.
class TranscriptConsole : public ConsoleBackEnd {
public:
    int Width() const override { return 0; }
    int Height() const override { return 0; }
    void Clear() override { text.clear(); }
    void EraseRow(int) override {}   // only a notice erases rows, and these runs never wait
    void Put(int, int, std::string_view bytes) override { text += bytes; }
    void LineEnd(bool) override { text += '\n'; }
    void Finish(int, int) override {}
    std::string text;
};

// The program's state as a fresh process has it: no pending arithmetic
// error (a run makes its own run state).
void ResetProgramState();

// One run in-process from a fresh state, its console on `console`; the
// exit status it ends with.
int RunInProcess(TranscriptConsole& console);

// Prints the broken property and the input's site, then aborts.
[[noreturn]] void SiteBroken(const char* what, const FuzzSite& site, const std::string& detail = {});
