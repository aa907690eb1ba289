// The scratch site of the run and check targets.
#include "fuzz_site.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>

#include "catalogue/catalogue_run.h"
#include "catalogue/site_config.h"
#include "dos/console.h"
#include "dos/dos_names.h"
#include "dos/error_stop.h"
#include "filearea/file_area_record.h"
#include "fuzz_scratch.h"
#include "host/names.h"
#include "plain_config.h"

namespace fs = std::filesystem;

namespace {

// The old lists an input may choose, in the order of the bits of its second
// byte: lists in either case, longer names the purge takes, and names it
// leaves.
const char* const OldListNames[] = {"cd1.lst", "CD2.LST", "cd12.lst", "Cd3.Lst",
                                    "cd9999.lst", "cd1old.lst", "cd0.lst", "notes.txt"};

// The directory must already exist. A failed open also fails the stream at the write, so the one
// test of `out` covers both; aborting keeps a half-built site from being run.
void WriteWhole(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        std::fprintf(stderr, "romlist fuzz: cannot write %s\n", path.c_str());
        std::abort();
    }
}

// A file's bytes as a snapshot keeps a large one: its size and their hash.
std::string DigestOf(std::string_view bytes) {
    // std::hash promises equal results only within one execution, so a digest may be compared with
    // others of the same process but not stored.
    return "[" + std::to_string(bytes.size()) + " bytes, hash " + std::to_string(std::hash<std::string_view>{}(bytes)) + "]";
}

}  // namespace

// One buffer for every file: a database of thousands of records is read
// several times for each input.
std::string Lowered(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// The view points into the static buffer, so the next call overwrites it or, on growth, frees it:
// copy the bytes before reading another file. A name that cannot be opened or read gives an empty
// view, the same as an empty file.
std::string_view BytesOfFile(const std::string& path) {
    static std::vector<char> buffer(1 << 16);
    // O_NONBLOCK keeps the open from waiting for a writer if the name is a FIFO.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return {};
    std::size_t filled = 0;
    for (;;) {
        // A full buffer is doubled before the read, because a read of zero bytes returns 0 and
        // would pass for the end of the file.
        if (filled == buffer.size()) buffer.resize(buffer.size() * 2);
        const ssize_t got = ::read(fd, buffer.data() + filled, buffer.size() - filled);
        if (got <= 0) break;
        filled += static_cast<std::size_t>(got);
    }
    ::close(fd);
    return {buffer.data(), filled};
}

// Input layout: flags, list bits, three limit bytes if flag 0x80 is set, the length of the
// configuration and its bytes, a length and bytes for each chosen list if flag 32 is set, and the
// database from what remains.
FuzzSite DecodeFuzzSite(const std::uint8_t* data, std::size_t size) {
    FuzzSite site;
    // Bytes past the end read as 0, so even an empty input decodes to a site.
    const auto byte = [&](std::size_t i) -> std::uint8_t { return i < size ? data[i] : 0; };
    const std::uint8_t flags = byte(0);
    const std::uint8_t lists = byte(1);
    std::size_t start = 2;
    if ((flags & 0x80) != 0) {
        // Low byte first: 0x10, 0x27, 0x00 give a limit of 10000 bytes.
        site.fileSizeLimit = static_cast<std::uint64_t>(byte(2) | byte(3) << 8 | byte(4) << 16);
        start = 5;
    }
    // The length is cut to what is left: with size 10 and start 2, a length byte of 200 takes 7
    // bytes.
    const std::size_t cfgLength = std::min<std::size_t>(byte(start), size > start + 1 ? size - start - 1 : 0);
    site.databaseKind = static_cast<FuzzSite::Database>(flags & 3);
    const bool raw = (flags & 4) != 0;
    site.listDirectory = (flags & 8) == 0;
    site.directoryList = site.listDirectory && (flags & 16) != 0;
    site.linkList = site.listDirectory && (flags & 64) != 0;
    const bool listBytes = (flags & 32) != 0;
    if (size > start + 1) site.cfg.assign(reinterpret_cast<const char*>(data) + start + 1, cfgLength);

    // On a short input this may pass `size`, which is why the later uses of `start` compare it
    // first.
    start += 1 + cfgLength;
    for (std::size_t i = 0; i < std::size(OldListNames); ++i) {
        // Bit i chooses name i, so 0x05 takes cd1.lst and cd12.lst. A list that is not chosen uses
        // up no input.
        if (!site.listDirectory || (lists >> i & 1) == 0) continue;
        const std::string name = OldListNames[i];
        if (!listBytes) {
            site.oldLists.push_back({name, "old " + name + "\r\n"});
            continue;
        }
        const std::size_t length = start < size ? std::min<std::size_t>(data[start], size - start - 1) : 0;
        const char* bytes = reinterpret_cast<const char*>(data) + std::min(start + 1, size);
        site.oldLists.push_back({name, std::string(bytes, length)});
        start += 1 + length;
    }
    const std::string_view rest = start < size ? std::string_view(reinterpret_cast<const char*>(data) + start, size - start)
                                               : std::string_view();
    if (raw) {
        site.database.assign(rest);
        return site;
    }
    const std::size_t largest = site.fileSizeLimit ? LargestRecordsWithLimit : LargestRecords;
    std::size_t records = 0;
    std::size_t at = 0;
    // Three bytes make a run of equal records: two for the CD number field and one for the count
    // less one, so '1', '2', 4 give five records. The filler is a printable character that changes
    // with the position of the group.
    for (; at + 3 <= rest.size(); at += 3) {
        std::string record(RecordLength, static_cast<char>(0x20 + at % 0x5f));
        record[CdNumberField.offset] = rest[at];
        record[CdNumberField.offset + 1] = rest[at + 1];
        const std::size_t repeat = static_cast<std::uint8_t>(rest[at + 2]) + 1u;
        for (std::size_t i = 0; i < repeat && records < largest; ++i, ++records) site.database += record;
    }
    // One or two bytes are left over; the first sets the length of a tail shorter than a record,
    // so the database can end inside one.
    if (at < rest.size()) {
        const std::size_t partial = (static_cast<std::uint8_t>(rest[at]) * 16u + 1u) % RecordLength;
        site.database += std::string(partial, '\x55');
    }
    return site;
}

std::string BuildFuzzSite(const FuzzSite& site) {
    const std::string root = EnterScratchDirectory() + "/site";
    // The current directory may still be the site of the previous input, so it is left before that
    // tree is removed.
    if (::chdir(EnterScratchDirectory().c_str()) != 0) std::abort();
    fs::remove_all(root);
    fs::create_directories(root + "/B");
    if (site.databaseKind != FuzzSite::Database::NoMwork) fs::create_directory(root + "/B/MWORK");
    if (site.databaseKind == FuzzSite::Database::File) WriteWhole(root + "/B/MWORK/FAREA.DAT", site.database);
    if (site.databaseKind == FuzzSite::Database::Directory) fs::create_directory(root + "/B/MWORK/FAREA.DAT");
    if (site.listDirectory) fs::create_directory(root + "/L");
    if (site.directoryList) fs::create_directory(root + "/L/CD7.LST");
    // The target is relative to L, and the link dangles unless CD2.LST is among the chosen lists.
    if (site.linkList) fs::create_symlink("CD2.LST", root + "/L/cd5.lst");
    for (const FuzzSite::OldList& list : site.oldLists) WriteWhole(root + "/L/" + list.name, list.bytes);
    WriteWhole(root + "/romlist.cfg", site.cfg);
    // Every drive letter is cleared first, so that no mapping from the caller's environment
    // remains beside C.
    for (char letter = 'A'; letter <= 'Z'; ++letter) ::unsetenv((std::string("DOS_DRIVE_") + letter).c_str());
    ::setenv("DOS_DRIVE_C", root.c_str(), 1);
    if (::chdir(root.c_str()) != 0) std::abort();
    return root;
}

std::optional<std::string> HostPathOfName(std::string_view dosName) {
    const DosName parts = ParseDosName(dosName);
    if (parts.error != 0) return std::nullopt;
    const HostName host = HostNameOf(parts);
    if (host.error != 0) return std::nullopt;
    return std::string(host.path);
}

// Only the directory part is converted; the wildcard part plays no role in the result.
std::optional<std::string> HostDirectoryOfPattern(std::string_view dosPattern) {
    const DosPattern parts = ParseDosPattern(dosPattern);
    if (parts.directory.error != 0) return std::nullopt;
    const HostName host = HostDirectoryOf(parts.directory);
    if (host.error != 0) return std::nullopt;
    return std::string(host.path);
}

// `site` must be absolute and free of links, since only `hostPath` is resolved. weakly_canonical
// accepts a path whose last parts do not exist. Comparing with the "/" included keeps /x/site2
// from counting as inside /x/site.
bool InsideSite(const std::string& site, const std::string& hostPath) {
    std::error_code error;
    const std::string path = fs::weakly_canonical(fs::absolute(hostPath, error), error).string();
    if (error) return false;
    return path == site || path.compare(0, site.size() + 1, site + "/") == 0;
}

// False means that the input should not be run, either because a path leaves the site or because
// the count is above LargestCountTried. A refused configuration or a count outside 1 to MaxCdCount
// gives true before any path is looked at.
bool RunStaysInSite(const std::string& site, std::string_view cfg) {
    const PlainReading plain = ReadPlainly(cfg);
    if (plain.error != 0) return true;
    const int count = SiteConfigOf({plain.lines[0], plain.lines[1], plain.lines[2]}).CdCount;
    ClearPendingArithmeticError();
    if (count < 1 || count > MaxCdCount) return true;
    if (count > LargestCountTried) return false;
    const std::optional<std::string> database =
        HostPathOfName(WithoutLineFeedsAtEnds(plain.lines[0]) + "\\MWORK\\FAREA.DAT");
    const std::optional<std::string> lists = HostDirectoryOfPattern(WithoutLineFeedsAtEnds(plain.lines[1]) + "\\cd1*.lst");
    // A name that does not convert has no host path to check, so it counts as inside.
    return (!database || InsideSite(site, *database)) && (!lists || InsideSite(site, *lists));
}

TreeSnapshot SnapshotTree(const std::string& root, SnapshotTimes times) {
    TreeSnapshot tree;
    // The iterator does not yield the root itself, so it is added by hand and gets the empty key.
    std::vector<fs::path> entries{root};
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) entries.push_back(entry.path());
    for (const fs::path& entry : entries) {
        const std::string relative = entry == root ? std::string() : entry.string().substr(root.size() + 1);
        struct stat st {};
        ::lstat(entry.c_str(), &st);
        std::string value;
        if (S_ISDIR(st.st_mode)) {
            value = "/";
        } else {
            // lstat does not follow a link but the open does, so a link is recorded with the bytes
            // of its target, or as empty if it dangles.
            const std::string_view bytes = BytesOfFile(entry.string());
            value = bytes.size() > LargestFileKept ? DigestOf(bytes) : std::string(bytes);
        }
        // Creating or removing an entry changes the times of its directory, even when the same
        // names remain; OfFiles leaves those out.
        if (times == SnapshotTimes::All || (times == SnapshotTimes::OfFiles && !S_ISDIR(st.st_mode))) {
            value += "\n[mode " + std::to_string(st.st_mode) + " mtime " + std::to_string(st.st_mtim.tv_sec) + "." +
                     std::to_string(st.st_mtim.tv_nsec) + " ctime " + std::to_string(st.st_ctim.tv_sec) + "." +
                     std::to_string(st.st_ctim.tv_nsec) + "]";
        }
        tree[relative] = value;
    }
    return tree;
}

void SiteBroken(const char* what, const FuzzSite& site, const std::string& detail) {
    // Indexed by the value of databaseKind, so the order must match the enumeration.
    static const char* const kinds[] = {"a file", "missing", "missing with its MWORK", "a directory"};
    std::fprintf(stderr, "property broken: %s\n%s\nromlist.cfg: \"", what, detail.c_str());
    for (unsigned char c : site.cfg) std::fprintf(stderr, c >= 0x20 && c < 0x7f && c != '"' ? "%c" : "\\x%02x", c);
    std::fprintf(stderr, "\"\nFAREA.DAT: %s, %zu bytes; list directory %s\n",
                 kinds[static_cast<int>(site.databaseKind)], site.database.size(),
                 site.listDirectory ? "exists" : "missing");
    if (site.fileSizeLimit) std::fprintf(stderr, "file-size limit: %llu bytes\n", static_cast<unsigned long long>(*site.fileSizeLimit));
    std::abort();
}

void ResetProgramState() { ClearPendingArithmeticError(); }

// Returns the exit status carried by RunEnded, or -1 if the run returns without throwing it. The
// console belongs to the caller and is detached before the return.
int RunInProcess(TranscriptConsole& console) {
    ResetProgramState();
    SetConsoleBackEnd(&console);
    int status = -1;
    try {
        RunCatalogue();
    } catch (const RunEnded& end) {
        status = end.exitStatus;
    }
    SetConsoleBackEnd(nullptr);
    return status;
}
