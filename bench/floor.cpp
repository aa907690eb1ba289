// The floor: the least work a run's rules allow, with no name mapping, no
// configuration and no checks, so that romlist can be timed beside it.
//
//   romlist_floor FAREA.DAT LISTDIR CDS     (host paths)
//
// It reads the CdNumber of every record once, purges
// the old lists (one directory scan, one unlink per list), and for each CD
// writes its progress line, creates its list, writes every record line as
// two writes (digits, then CR LF), closes it and removes it when empty. Its
// standard output is the same text as romlist's in line mode.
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

namespace {

constexpr std::size_t RecordLength = 4096;
constexpr std::size_t CdNumberOffset = 1272;
constexpr std::size_t ChunkRecords = 64;

void Out(std::string_view text) { (void)!::write(STDOUT_FILENO, text.data(), text.size()); }

// cd1*.lst to cd9*.lst, ignoring case.
bool IsOldList(const char* name) {
    const std::string_view n = name;
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
    if (n.size() < 7 || lower(n[0]) != 'c' || lower(n[1]) != 'd' || n[2] < '1' || n[2] > '9') return false;
    const std::string_view tail = n.substr(n.size() - 4);
    return tail[0] == '.' && lower(tail[1]) == 'l' && lower(tail[2]) == 's' && lower(tail[3]) == 't';
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        Out("usage: romlist_floor FAREA.DAT LISTDIR CDS\n");
        return 2;
    }
    const std::string listDir = std::string(argv[2]) + "/";
    const int cds = std::atoi(argv[3]);

    // The purge: one scan, then one unlink per old list (unlinking during
    // the scan costs ext4 more).
    if (DIR* dir = ::opendir(argv[2])) {
        const int dirFd = ::dirfd(dir);
        std::vector<std::string> old;
        while (const dirent* entry = ::readdir(dir)) {
            if ((entry->d_type == DT_REG || entry->d_type == DT_LNK) && IsOldList(entry->d_name))
                old.emplace_back(entry->d_name);
        }
        for (const std::string& name : old) ::unlinkat(dirFd, name.c_str(), 0);
        ::closedir(dir);
    }

    // The snapshot: the CdNumber of every record, read in 256 KiB chunks,
    // which costs less here than a two-byte read per record (see
    // romlist_microbench, BM_RawChunkedRead against BM_RawPreadPerRecord).
    std::vector<std::int16_t> cdOf;
    const int db = ::open(argv[1], O_RDONLY | O_CLOEXEC);
    if (db >= 0) {
        struct stat st;
        ::fstat(db, &st);
        cdOf.resize(static_cast<std::size_t>(st.st_size / RecordLength));
        // On a page boundary, as romlist's: the kernel copies into a buffer
        // off a cache line at a fraction of its speed.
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
    }

    // Grouping by CD: a counting sort.
    std::vector<std::uint32_t> start(static_cast<std::size_t>(cds) + 2, 0);
    for (std::int16_t cd : cdOf)
        if (cd >= 1 && cd <= cds) ++start[static_cast<std::size_t>(cd) + 1];
    for (std::size_t c = 1; c < start.size(); ++c) start[c] += start[c - 1];
    std::vector<std::uint32_t> records(start.back());
    std::vector<std::uint32_t> fill(start.begin(), start.end() - 1);
    for (std::size_t i = 0; i < cdOf.size(); ++i) {
        const std::int16_t cd = cdOf[i];
        if (cd >= 1 && cd <= cds) records[fill[static_cast<std::size_t>(cd)]++] = static_cast<std::uint32_t>(i + 1);
    }

    // One list per CD.
    for (int cd = 1; cd <= cds; ++cd) {
        char line[48] = "Processing Offline CD # ";
        char* end = std::to_chars(line + 24, line + sizeof line, cd).ptr;
        *end++ = ' ';
        *end++ = '\n';
        Out(std::string_view(line, static_cast<std::size_t>(end - line)));

        std::string path = listDir + "cd";
        path += std::string_view(line + 24, static_cast<std::size_t>(end - 2 - (line + 24)));
        path += ".lst";
        const int list = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        const std::uint32_t first = start[static_cast<std::size_t>(cd)];
        const std::uint32_t last = start[static_cast<std::size_t>(cd) + 1];
        for (std::uint32_t r = first; r < last; ++r) {
            char digits[16];
            char* digitsEnd = std::to_chars(digits, digits + sizeof digits, records[r]).ptr;
            (void)!::write(list, digits, static_cast<std::size_t>(digitsEnd - digits));
            (void)!::write(list, "\r\n", 2);
        }
        ::close(list);
        if (first == last) ::unlink(path.c_str());
    }
    Out("\n\n\nFinished!\n");
    return 0;
}
