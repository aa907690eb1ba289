// Fuzz target: the whole run in this process, on a scratch site built from
// the input (fuzz_site.h): any romlist.cfg, any FAREA.DAT over several of
// the snapshot's chunks, old lists, a file-size limit. What the run leaves
// in the site, its exit status and its console lines must be what a plain
// model of the run says: the configuration read, the database read, then per
// CD the progress line and a list of the CD's records ascending, each CR LF,
// no list for a CD without records, and at the end the old lists left
// purged. Wherever the run stops (romlist.cfg refused, an invalid CD count,
// a database that cannot be read, a list name refused, a list longer than
// the file-size limit) every entry of the site stays as it was, to its mode
// and times, and no file of the run's own is left.
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "catalogue/catalogue_run.h"
#include "catalogue/site_config.h"
#include "dos/console.h"
#include "dos/dos_names.h"
#include "dos/error_stop.h"
#include "dos/text.h"
#include "filearea/file_area_record.h"
#include "fuzz_site.h"
#include "host/error_numbers.h"
#include "host/names.h"
#include "plain_config.h"

namespace {

struct ExpectedRun {
    int status = 0;
    bool report = false;        // the transcript ends in "Error <status> at pgm-ctr: <P>"
    std::string transcript;
    TreeSnapshot tree;
};

// cd1*.lst to cd9*.lst, any case, one dot.
bool IsOldList(const std::string& name) {
    const std::string n = Lowered(name);
    return n.size() >= 7 && n.compare(0, 2, "cd") == 0 && n[2] >= '1' && n[2] <= '9' &&
           n.compare(n.size() - 4, 4, ".lst") == 0 && n.find('.') == n.size() - 4;
}

struct Model {
    const std::string& root;
    ExpectedRun run;

    // A host path inside the site as the snapshot names it; nothing outside.
    std::optional<std::string> Relative(const std::string& hostPath) const {
        if (!InsideSite(root, hostPath)) return std::nullopt;
        std::error_code error;
        const std::string path = std::filesystem::weakly_canonical(std::filesystem::absolute(hostPath), error).string();
        return path == root ? std::string() : path.substr(root.size() + 1);
    }
    bool IsDirectory(const std::string& relative) const {
        if (relative.empty()) return true;
        const auto at = run.tree.find(relative);
        return at != run.tree.end() && at->second == "/";
    }
    ExpectedRun& Stop(int error) {
        run.status = error;
        run.report = true;
        return run;
    }
};

std::string ParentOf(const std::string& relative) {
    const std::size_t slash = relative.rfind('/');
    return slash == std::string::npos ? std::string() : relative.substr(0, slash);
}

std::string LeafOf(const std::string& relative) { return relative.substr(relative.rfind('/') + 1); }

// What the run must do with the site as it now is, whose names stay inside
// it (RunStaysInSite); nothing when a name does lead out after all.
std::optional<ExpectedRun> ModelRun(const FuzzSite& input, const std::string& root) {
    Model m{root, {}};
    m.run.tree = SnapshotTree(root, SnapshotTimes::None);

    const PlainReading plain = ReadPlainly(input.cfg);
    if (plain.error != 0) return m.Stop(plain.error);
    const std::string baseDir = WithoutLineFeedsAtEnds(plain.lines[0]);
    const std::string listDir = WithoutLineFeedsAtEnds(plain.lines[1]);
    // The count by the reader's number rules, which the config target holds
    // against a plain reading.
    const int count = SiteConfigOf({plain.lines[0], plain.lines[1], plain.lines[2]}).CdCount;
    ClearPendingArithmeticError();
    if (count < 1 || count > MaxCdCount) {
        m.run.status = ExitInvalidConfig;
        m.run.transcript = "INVALID ROMLIST.CFG FILE!!!\n";
        return m.run;
    }

    // The database: read whole; a missing one stops the run, never created.
    std::vector<std::int16_t> cdNumbers;
    const std::string databaseName = baseDir + "\\MWORK\\FAREA.DAT";
    if (databaseName.size() > MaxTextLength) return m.Stop(ErrStringTooLong);
    const DosName databaseParts = ParseDosName(databaseName);
    if (databaseParts.error != 0) return m.Stop(databaseParts.error);
    const HostName database = HostNameOf(databaseParts);
    if (database.error != 0) return m.Stop(database.error);
    const std::optional<std::string> databaseAt = m.Relative(database.path);
    if (!databaseAt) return std::nullopt;
    const auto file = m.run.tree.find(*databaseAt);
    if (file == m.run.tree.end()) {
        return m.Stop(m.IsDirectory(ParentOf(*databaseAt)) ? ErrFileNotFound : ErrPathNotFound);
    } else if (file->second == "/") {
        return m.Stop(ErrAccessDenied);
    } else {
        // From the file: the snapshot keeps a large one as a digest.
        const std::string_view bytes = BytesOfFile(std::string(database.path));
        for (std::size_t at = 0; at + RecordLength <= bytes.size(); at += RecordLength) {
            const auto low = static_cast<std::uint8_t>(bytes[at + CdNumberField.offset]);
            const auto high = static_cast<std::uint8_t>(bytes[at + CdNumberField.offset + 1]);
            cdNumbers.push_back(static_cast<std::int16_t>(static_cast<std::uint16_t>(low | high << 8)));
        }
    }

    const std::optional<std::string> listDirHost = HostDirectoryOfPattern(listDir + "\\cd1*.lst");
    std::optional<std::string> listDirAt;
    if (listDirHost) {
        listDirAt = m.Relative(*listDirHost);
        if (!listDirAt) return std::nullopt;
    }

    // One list per CD, in its order, each put in place only at the end: a
    // stop on the way leaves the site as it is now.
    const TreeSnapshot before = m.run.tree;
    TreeSnapshot lists;   // the new lists, by their exact names
    const auto stop = [&](int error) -> ExpectedRun& {
        m.run.tree = before;
        return m.Stop(error);
    };
    for (int cd = 1; cd <= count; ++cd) {
        m.run.transcript += "Processing Offline CD # " + std::to_string(cd) + " \n";
        const std::string leaf = "cd" + std::to_string(cd) + ".lst";
        const std::string name = listDir + "\\" + leaf;
        if (name.size() > MaxTextLength) return stop(ErrStringTooLong);
        const DosName parts = ParseDosName(name);
        if (parts.error != 0) return stop(parts.error);
        const HostName host = HostNameOf(parts);
        if (host.error != 0) return stop(host.error);
        if (!listDirAt || !m.IsDirectory(*listDirAt)) return stop(ErrPathNotFound);
        // The list's name finds an entry of any case, the exact spelling
        // first, else the first in byte order: a directory is refused, a
        // file the purge takes or the new list replaces.
        const std::string exact = listDirAt->empty() ? leaf : *listDirAt + "/" + leaf;
        std::string at = exact;
        if (!before.contains(exact)) {
            for (const auto& [path, value] : before) {
                if (ParentOf(path) == *listDirAt && Lowered(path) == Lowered(exact)) {
                    at = path;
                    break;
                }
            }
        }
        if (m.IsDirectory(at) && !at.empty()) return stop(ErrAccessDenied);
        std::string list;
        for (std::size_t i = 0; i < cdNumbers.size(); ++i)
            if (cdNumbers[i] == cd) list += std::to_string(i + 1) + "\r\n";
        // A list past the file-size limit fails in its write, whichever
        // block that is: 61, as a full disk.
        if (input.fileSizeLimit && list.size() > *input.fileSizeLimit) return stop(ErrDiskFull);
        if (!list.empty()) lists[exact] = list;
    }
    // The end: the purge of the regular files named cd1*.lst to cd9*.lst but
    // the new lists, which replace what was at their exact names.
    if (listDirAt) {
        for (auto at = m.run.tree.begin(); at != m.run.tree.end();) {
            const bool inside = ParentOf(at->first) == *listDirAt;
            if (inside && at->second != "/" && IsOldList(LeafOf(at->first))) at = m.run.tree.erase(at);
            else ++at;
        }
    }
    for (const auto& [path, bytes] : lists) m.run.tree[path] = bytes;
    m.run.transcript += "\n\n\nFinished!\n";
    return m.run;
}

bool EndsInReport(const std::string& transcript, const ExpectedRun& expected) {
    const std::string start = expected.transcript + "\nError " + std::to_string(expected.status) + " at pgm-ctr: ";
    if (transcript.size() <= start.size() || transcript.compare(0, start.size(), start) != 0) return false;
    return transcript.find_first_not_of("0123456789", start.size()) == std::string::npos;
}

std::string Differences(const TreeSnapshot& expected, const TreeSnapshot& actual) {
    std::string text;
    for (const auto& [path, value] : expected) {
        const auto at = actual.find(path);
        if (at == actual.end()) text += "missing: " + path + "\n";
        else if (at->second != value) text += "differs: " + path + "\n";
    }
    for (const auto& [path, value] : actual)
        if (!expected.contains(path)) text += "more: " + path + "\n";
    return text;
}

// A snapshot with the times of its files without them: a directory is "/"
// alone, a file has them after its bytes.
TreeSnapshot WithoutTimes(TreeSnapshot tree) {
    for (auto& [path, value] : tree)
        if (value != "/") value.erase(value.rfind("\n[mode "));
    return tree;
}

// The soft file-size limit for one run, the one before it back after: the
// limit holds for the whole process, and the fuzzer writes its files after
// the run. SIGXFSZ is ignored, as the program's set-up does, so that a write
// past the limit fails instead of ending the process. A limit inside a block
// stores part of it, then refuses the rest; one at a block's end refuses the
// next block whole; a full disk and a quota come back the same way, as 61.
class FileSizeLimitForRun {
public:
    explicit FileSizeLimitForRun(std::optional<std::uint64_t> limit) {
        if (!limit) return;
        static const bool ignored = std::signal(SIGXFSZ, SIG_IGN) != SIG_ERR;
        if (!ignored || ::getrlimit(RLIMIT_FSIZE, &before_) != 0) std::abort();
        rlimit lowered = before_;
        lowered.rlim_cur = static_cast<rlim_t>(*limit);
        if (::setrlimit(RLIMIT_FSIZE, &lowered) != 0) {
            std::perror("romlist fuzz: the file-size limit (a hard limit below it?)");
            std::abort();
        }
        set_ = true;
    }
    ~FileSizeLimitForRun() {
        if (set_ && ::setrlimit(RLIMIT_FSIZE, &before_) != 0) std::abort();
    }
    FileSizeLimitForRun(const FileSizeLimitForRun&) = delete;
    FileSizeLimitForRun& operator=(const FileSizeLimitForRun&) = delete;

private:
    rlimit before_{};
    bool set_ = false;
};

TranscriptConsole console;

// True when no descriptor of this process has a regular file of the site
// open: FAREA.DAT, romlist.cfg and the lists are closed.
bool NoFileOfTheSiteIsOpen(const std::string& root) {
    std::set<std::pair<dev_t, ino_t>> files;
    for (const std::filesystem::directory_entry& entry : std::filesystem::recursive_directory_iterator(root)) {
        struct stat st {};
        if (::lstat(entry.path().c_str(), &st) == 0 && S_ISREG(st.st_mode)) files.emplace(st.st_dev, st.st_ino);
    }
    for (int fd = 0; fd < 1024; ++fd) {
        struct stat st {};
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && files.count({st.st_dev, st.st_ino}) != 0) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const FuzzSite input = DecodeFuzzSite(data, size);
    const std::string root = BuildFuzzSite(input);
    if (!RunStaysInSite(root, input.cfg)) return -1;   // not run, not kept
    const std::optional<ExpectedRun> expected = ModelRun(input, root);
    if (!expected) SiteBroken("the model finds its way in the site", input);

    const TreeSnapshot before = SnapshotTree(root, SnapshotTimes::OfFiles);
    int status = -1;
    {
        const FileSizeLimitForRun limit(input.fileSizeLimit);
        status = RunInProcess(console);
    }

    const std::string detail = "expected status " + std::to_string(expected->status) + ", got " +
                               std::to_string(status) + "\nconsole:\n" + console.text;
    if (status != expected->status) SiteBroken("the exit status", input, detail);
    if (expected->report ? !EndsInReport(console.text, *expected) : console.text != expected->transcript)
        SiteBroken("the console lines", input, detail + "\nexpected:\n" + expected->transcript);
    const TreeSnapshot after = SnapshotTree(root, SnapshotTimes::OfFiles);
    if (status != 0 && after != before)
        SiteBroken("a run that stops leaves the site as it was", input, detail + "\n" + Differences(before, after));
    const TreeSnapshot files = WithoutTimes(after);
    if (files != expected->tree) SiteBroken("the files the run leaves", input, detail + "\n" + Differences(expected->tree, files));
    if (!NoFileOfTheSiteIsOpen(root)) SiteBroken("every file of the site is closed however the run ends", input);
    return 0;
}
