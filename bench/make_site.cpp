// Builds a benchmark site: romlist.cfg, a FAREA.DAT whose records are spread
// uniformly over the CDs, and the lists a previous run would have left.
//
//   romlist_make_site SITE RECORDS CDS        the whole site
//   romlist_make_site --lists SITE RECORDS CDS  only the old lists again
//
// The site is used with DOS_DRIVE_C=SITE: romlist.cfg names C:\BBS and
// C:\BBS\LISTS, while the host directories are bbs/ and bbs/lists/ and the
// database bbs/mwork/farea.dat, so every name is found ignoring case, as on a
// site moved from DOS. FAREA.DAT is sparse: only the CdNumber bytes of each
// record are written. The CD of record i comes from a fixed generator, so
// both modes agree without reading the database.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::size_t RecordLength = 4096;
constexpr std::size_t CdNumberOffset = 1272;

[[noreturn]] void Fail(const std::string& what) {
    std::fprintf(stderr, "romlist_make_site: %s: %s\n", what.c_str(), std::strerror(errno));
    std::exit(1);
}

long ParseCount(const char* text, long low, long high) {
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || value < low || value > high) {
        std::fprintf(stderr, "romlist_make_site: %s is not a count from %ld to %ld\n", text, low, high);
        std::exit(2);
    }
    return value;
}

// The CD of every record, uniform over 1..cds (xorshift64*, fixed seed).
std::vector<int> CdsOfRecords(long records, long cds) {
    std::vector<int> cdOf(static_cast<std::size_t>(records));
    std::uint64_t state = 0x9E3779B97F4A7C15ull;
    for (int& cd : cdOf) {
        state ^= state >> 12;
        state ^= state << 25;
        state ^= state >> 27;
        const std::uint64_t r = (state * 0x2545F4914F6CDD1Dull) >> 11;
        cd = static_cast<int>(r % static_cast<std::uint64_t>(cds)) + 1;
    }
    return cdOf;
}

void WriteAll(int fd, std::string_view bytes, const std::string& name) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) Fail(name);
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

void WriteFile(const std::string& name, std::string_view bytes) {
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) Fail(name);
    WriteAll(fd, bytes, name);
    if (::close(fd) != 0) Fail(name);
}

void MakeDir(const std::string& name) {
    if (::mkdir(name.c_str(), 0777) != 0 && errno != EEXIST) Fail(name);
}

void WriteDatabase(const std::string& name, const std::vector<int>& cdOf) {
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) Fail(name);
    if (::ftruncate(fd, static_cast<off_t>(cdOf.size() * RecordLength)) != 0) Fail(name);
    for (std::size_t i = 0; i < cdOf.size(); ++i) {
        const unsigned char bytes[2] = {static_cast<unsigned char>(cdOf[i] & 0xFF),
                                        static_cast<unsigned char>((cdOf[i] >> 8) & 0xFF)};
        const off_t at = static_cast<off_t>(i * RecordLength + CdNumberOffset);
        if (::pwrite(fd, bytes, 2, at) != 2) Fail(name);
    }
    if (::close(fd) != 0) Fail(name);
}

// Empties the list directory of regular files, then writes cd<N>.lst for
// every CD that has records, as romlist leaves them.
void WriteOldLists(const std::string& listDir, const std::vector<int>& cdOf, long cds) {
    DIR* dir = ::opendir(listDir.c_str());
    if (dir == nullptr) Fail(listDir);
    std::vector<std::string> old;
    while (const dirent* entry = ::readdir(dir)) {
        if (entry->d_type == DT_REG || entry->d_type == DT_LNK) old.emplace_back(entry->d_name);
    }
    ::closedir(dir);
    for (const std::string& name : old) {
        if (::unlink((listDir + "/" + name).c_str()) != 0) Fail(listDir + "/" + name);
    }

    std::vector<std::string> lists(static_cast<std::size_t>(cds) + 1);
    for (std::size_t i = 0; i < cdOf.size(); ++i) {
        char digits[16];
        char* end = std::to_chars(digits, digits + sizeof digits, i + 1).ptr;
        std::string& list = lists[static_cast<std::size_t>(cdOf[i])];
        list.append(digits, end);
        list += "\r\n";
    }
    for (long cd = 1; cd <= cds; ++cd) {
        const std::string& list = lists[static_cast<std::size_t>(cd)];
        if (!list.empty()) WriteFile(listDir + "/cd" + std::to_string(cd) + ".lst", list);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const bool listsOnly = argc == 5 && std::string_view(argv[1]) == "--lists";
    if (argc != 4 && !listsOnly) {
        std::fprintf(stderr, "usage: romlist_make_site [--lists] SITE RECORDS CDS\n");
        return 2;
    }
    char** args = argv + (listsOnly ? 2 : 1);
    const std::string site = args[0];
    const long records = ParseCount(args[1], 0, 1L << 24);
    const long cds = ParseCount(args[2], 1, 9999);
    const std::vector<int> cdOf = CdsOfRecords(records, cds);

    if (!listsOnly) {
        MakeDir(site);
        MakeDir(site + "/bbs");
        MakeDir(site + "/bbs/mwork");
        MakeDir(site + "/bbs/lists");
        WriteFile(site + "/romlist.cfg", "C:\\BBS\r\nC:\\BBS\\LISTS\r\n" + std::to_string(cds) + "\r\n");
        WriteDatabase(site + "/bbs/mwork/farea.dat", cdOf);
    }
    WriteOldLists(site + "/bbs/lists", cdOf, cds);
    return 0;
}
