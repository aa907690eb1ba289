// What both floor programs share: the snapshot of every record's CdNumber,
// the grouping by CD, the progress line, the check of each list's name, the
// lists written under names of their own and renamed over their list names
// at the end, and the purge of the old lists left then, each done the least
// way found here. They differ only in how a list's lines are written.
//
// With the names rules' calls (NamesRules) a floor also makes the system
// calls romlist's names rules need and nothing else: a stat of the list
// directory's path before each check of a list's name and each create (the
// path must still lead to the directory whose listing answers), a look at
// the entry at a list's name besides the access check (what it is: a
// directory there is refused), a stat of the held directory after each of
// the program's own changes (its times then stay the listing's), and an
// access check before each unlink (a read-only file is never deleted).
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace floor_parts {

constexpr std::size_t RecordLength = 4096;
constexpr std::size_t CdNumberOffset = 1272;
constexpr std::size_t ChunkRecords = 64;

inline void Out(std::string_view text) { (void)!::write(STDOUT_FILENO, text.data(), text.size()); }

// The calls of the names rules, when asked for (see above).
struct NamesRules {
    bool on = false;
    const char* listDir = nullptr;   // as given: its path is walked at each stat
    int held = -1;                   // the list directory, held open

    void CheckPath() const {
        struct stat st;
        if (on) ::stat(listDir, &st);
    }
    void NoteOwnChange() const {
        struct stat st;
        if (on) ::fstat(held, &st);
    }
    void CheckMayWrite(int dirFd, const char* name) const {
        if (on) (void)!::faccessat(dirFd, name, W_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW);
    }
    void LookAtEntry(int dirFd, const char* name) const {
        struct stat st;
        if (on) ::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW);
    }
};

// cd1*.lst to cd9*.lst, ignoring case.
inline bool IsOldList(const char* name) {
    const std::string_view n = name;
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
    if (n.size() < 7 || lower(n[0]) != 'c' || lower(n[1]) != 'd' || n[2] < '1' || n[2] > '9') return false;
    const std::string_view tail = n.substr(n.size() - 4);
    return tail[0] == '.' && lower(tail[1]) == 'l' && lower(tail[2]) == 's' && lower(tail[3]) == 't';
}

// The purge: one scan, then one unlink per old list (unlinking during the
// scan costs ext4 more); the new lists, `isNew`, stay.
template <typename IsNew>
inline void PurgeOldLists(const char* listDir, const NamesRules& rules, IsNew isNew) {
    DIR* dir = ::opendir(listDir);
    if (dir == nullptr) return;
    const int dirFd = ::dirfd(dir);
    std::vector<std::string> old;
    while (const dirent* entry = ::readdir(dir)) {
        if ((entry->d_type == DT_REG || entry->d_type == DT_LNK) && IsOldList(entry->d_name) && !isNew(entry->d_name))
            old.emplace_back(entry->d_name);
    }
    rules.CheckPath();
    for (const std::string& name : old) {
        rules.CheckMayWrite(dirFd, name.c_str());
        ::unlinkat(dirFd, name.c_str(), 0);
    }
    rules.NoteOwnChange();
    ::closedir(dir);
}

// The snapshot: the CdNumber of every record, read in 256 KiB chunks, which
// costs less here than a two-byte read per record (see romlist_microbench,
// BM_RawChunkedRead against BM_RawPreadPerRecord).
inline std::vector<std::int16_t> ReadCdNumbers(const char* database) {
    std::vector<std::int16_t> cdOf;
    const int db = ::open(database, O_RDONLY | O_CLOEXEC);
    if (db < 0) return cdOf;
    struct stat st;
    ::fstat(db, &st);
    cdOf.resize(static_cast<std::size_t>(st.st_size / RecordLength));
    // On a page boundary, as romlist's: the kernel copies into a buffer off
    // a cache line at a fraction of its speed.
    struct alignas(4096) Chunk {
        unsigned char bytes[ChunkRecords * RecordLength];
    };
    const auto aligned = std::make_unique_for_overwrite<Chunk>();
    const std::span<unsigned char> chunk(aligned->bytes);
    std::size_t record = 0;
    for (off_t at = 0; record < cdOf.size(); at += static_cast<off_t>(chunk.size())) {
        const ssize_t got = ::pread(db, chunk.data(), chunk.size(), at);
        if (got <= 0) break;
        for (std::size_t i = 0; i + RecordLength <= static_cast<std::size_t>(got) && record < cdOf.size();
             i += RecordLength) {
            cdOf[record++] = static_cast<std::int16_t>(chunk[i + CdNumberOffset] | (chunk[i + CdNumberOffset + 1] << 8));
        }
    }
    ::close(db);
    return cdOf;
}

// Grouping by CD, a counting sort: the record numbers of CD c are
// records[start[c] .. start[c + 1]), ascending.
struct Groups {
    std::vector<std::uint32_t> start;
    std::vector<std::uint32_t> records;
};

inline Groups GroupByCd(const std::vector<std::int16_t>& cdOf, int cds) {
    Groups g;
    g.start.assign(static_cast<std::size_t>(cds) + 2, 0);
    for (std::int16_t cd : cdOf)
        if (cd >= 1 && cd <= cds) ++g.start[static_cast<std::size_t>(cd) + 1];
    for (std::size_t c = 1; c < g.start.size(); ++c) g.start[c] += g.start[c - 1];
    g.records.resize(g.start.back());
    std::vector<std::uint32_t> fill(g.start.begin(), g.start.end() - 1);
    for (std::size_t i = 0; i < cdOf.size(); ++i) {
        const std::int16_t cd = cdOf[i];
        if (cd >= 1 && cd <= cds) g.records[fill[static_cast<std::size_t>(cd)]++] = static_cast<std::uint32_t>(i + 1);
    }
    return g;
}

// Writes the progress line of `cd` and gives its list's name.
inline std::string ShowProgressAndName(int cd) {
    char line[48] = "Processing Offline CD # ";
    char* end = std::to_chars(line + 24, line + sizeof line, cd).ptr;
    *end++ = ' ';
    *end++ = '\n';
    Out(std::string_view(line, static_cast<std::size_t>(end - line)));
    std::string name = "cd";
    name += std::string_view(line + 24, static_cast<std::size_t>(end - 2 - (line + 24)));
    name += ".lst";
    return name;
}

// The name a list is written under until the end: "cd" + N + ".ls~".
inline std::string NewName(const std::string& listName) { return listName.substr(0, listName.size() - 1) + "~"; }

// Runs a whole floor: argv is [--names-rules] FAREA.DAT LISTDIR CDS;
// `writeList` writes the record numbers to the open list.
template <typename WriteList>
int RunFloor(int argc, char** argv, const char* usage, WriteList writeList) {
    NamesRules rules;
    if (argc == 5 && std::string_view(argv[1]) == "--names-rules") {
        rules.on = true;
        --argc;
        ++argv;
    }
    if (argc != 4) {
        Out(usage);
        return 2;
    }
    const int cds = std::atoi(argv[3]);
    rules.listDir = argv[2];
    const int dirFd = ::open(argv[2], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    rules.held = dirFd;
    const Groups groups = GroupByCd(ReadCdNumbers(argv[1]), cds);
    std::vector<std::string> written;   // list names, in the order of the CDs
    std::vector<bool> isNew(static_cast<std::size_t>(cds) + 1, false);
    for (int cd = 1; cd <= cds; ++cd) {
        const std::string name = ShowProgressAndName(cd);
        // The check of the list's name: may it be written?
        rules.CheckPath();
        rules.LookAtEntry(dirFd, name.c_str());
        (void)!::faccessat(dirFd, name.c_str(), W_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW);
        const std::uint32_t first = groups.start[static_cast<std::size_t>(cd)];
        const std::uint32_t last = groups.start[static_cast<std::size_t>(cd) + 1];
        if (first == last) continue;
        rules.CheckPath();
        const int list = ::openat(dirFd, NewName(name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        rules.NoteOwnChange();
        writeList(list, std::span<const std::uint32_t>(groups.records.data() + first, last - first));
        ::close(list);
        written.push_back(name);
        isNew[static_cast<std::size_t>(cd)] = true;
    }
    // The end: each list renamed over its name, then the old ones left purged.
    for (const std::string& name : written) ::renameat(dirFd, NewName(name).c_str(), dirFd, name.c_str());
    rules.NoteOwnChange();
    PurgeOldLists(argv[2], rules, [&](std::string_view name) {
        if (!name.starts_with("cd") || !name.ends_with(".lst")) return false;
        int cd = 0;
        const auto [stop, error] = std::from_chars(name.data() + 2, name.data() + name.size() - 4, cd);
        return error == std::errc() && stop == name.data() + name.size() - 4 && name[2] != '0' && cd <= cds &&
               isNew[static_cast<std::size_t>(cd)];
    });
    ::close(dirFd);
    Out("\n\n\nFinished!\n");
    return 0;
}

}  // namespace floor_parts
