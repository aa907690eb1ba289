// Fuzz target: romlist --check in this process on a scratch site built from
// the input (fuzz_site.h), then a real run on the same site. The check must
// leave every entry of the site as it was, to the byte, the mode and the
// times; the exit status it predicts must be the run's; the old lists the
// run deletes must be the purge plan's (none when the run stops: it changes
// no list then), and those it leaves keep their bytes; and where the run
// comes to the lists, the check's comparison of the lists it would write
// with the old ones must be what a plain look at the site gives: the same,
// changed with the records gained and lost, new, gone, and each old list
// whose bytes are not lines of record numbers as the program writes them
// named as such.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "catalogue/catalogue_run.h"
#include "catalogue/cd_list_files.h"
#include "catalogue/run_state.h"
#include "catalogue/site_check.h"
#include "catalogue/site_config.h"
#include "dos/console.h"
#include "dos/delete_files.h"
#include "dos/error_stop.h"
#include "filearea/file_area_record.h"
#include "fuzz_site.h"
#include "host/names.h"
#include "plain_config.h"

namespace fs = std::filesystem;

namespace {

struct CheckResult {
    int status = 0;
    std::string lines;
};

// The check with its standard output taken into a file and read back.
CheckResult CheckWithItsLines() {
    std::fflush(stdout);
    std::FILE* file = std::tmpfile();
    if (file == nullptr) std::abort();
    const int saved = ::dup(STDOUT_FILENO);
    ::dup2(::fileno(file), STDOUT_FILENO);
    CheckResult result;
    result.status = RunSiteCheck();
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);
    std::rewind(file);
    char block[4096];
    for (std::size_t got; (got = std::fread(block, 1, sizeof block, file)) > 0;) result.lines.append(block, got);
    std::fclose(file);
    return result;
}

// The comparison's lines of the check's output: its first line and the
// indented ones after it; empty when there is none.
std::string ComparisonIn(const std::string& lines) {
    const std::string first = "compared with the old lists: ";
    std::size_t at = lines.starts_with(first) ? 0 : lines.find("\n" + first);
    if (at == std::string::npos) return {};
    if (lines[at] == '\n') ++at;
    std::size_t end = lines.find('\n', at);
    while (end != std::string::npos && lines.compare(end + 1, 2, "  ") == 0) end = lines.find('\n', end + 1);
    return lines.substr(at, end == std::string::npos ? std::string::npos : end + 1 - at);
}

// A name the purge's patterns cd1*.lst to cd9*.lst match.
bool PurgeMatches(const std::string& name) {
    const std::string n = Lowered(name);
    return n.size() >= 7 && n.starts_with("cd") && n[2] >= '1' && n[2] <= '9' && n.ends_with(".lst");
}

// The records of an old list read the plain way: lines of decimal digits
// within 64 bits, each ended by LF with or without a CR before it, and one
// end-of-file byte (1Ah) after the last allowed; nothing when the bytes are
// not that.
std::optional<std::set<std::int64_t>> PlainRecords(std::string_view bytes) {
    if (bytes.ends_with('\x1a')) bytes.remove_suffix(1);
    std::set<std::int64_t> records;
    while (!bytes.empty()) {
        const std::size_t lineEnd = bytes.find('\n');
        if (lineEnd == std::string_view::npos) return std::nullopt;
        std::string_view line = bytes.substr(0, lineEnd);
        bytes.remove_prefix(lineEnd + 1);
        if (line.ends_with('\r')) line.remove_suffix(1);
        if (line.empty()) return std::nullopt;
        std::int64_t value = 0;
        for (const char c : line) {
            if (c < '0' || c > '9') return std::nullopt;
            if (value > (std::numeric_limits<std::int64_t>::max() - (c - '0')) / 10) return std::nullopt;
            value = value * 10 + (c - '0');
        }
        records.insert(value);
    }
    return records;
}

// The bytes of a regular file; none for anything else.
std::string BytesOf(const fs::path& path) {
    std::error_code error;
    if (!fs::is_regular_file(path, error)) return {};
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string Lines(const std::vector<std::int64_t>& records) {
    std::string text;
    for (const std::int64_t record : records) text += std::to_string(record) + "\r\n";
    return text;
}

// The first five joined by spaces, and how many more.
std::string FirstFive(const std::vector<std::string>& items) {
    std::string text;
    for (std::size_t i = 0; i < items.size() && i < 5; ++i) text += (i == 0 ? "" : " ") + items[i];
    if (items.size() > 5) text += " and " + std::to_string(items.size() - 5) + " more";
    return text;
}

std::string RecordsText(const std::vector<std::int64_t>& records) {
    if (records.empty()) return "none";
    std::vector<std::string> texts;
    for (const std::int64_t record : records) texts.push_back(std::to_string(record));
    return std::to_string(records.size()) + " (" + FirstFive(texts) + ")";
}

// What the check must say of the lists a run on the site as it now is would
// write beside the old ones, from the database's bytes and the list
// directory's entries, for a site whose run gets to its purge.
std::string ExpectedComparison(const FuzzSite& input) {
    const PlainReading plain = ReadPlainly(input.cfg);
    const int count = SiteConfigOf({plain.lines[0], plain.lines[1], plain.lines[2]}).CdCount;
    ClearPendingArithmeticError();

    // The records of each CD, ascending; none for a database a run creates.
    std::vector<std::vector<std::int64_t>> records(static_cast<std::size_t>(std::max(count, 0)) + 1);
    if (const auto database = HostPathOfName(WithoutLineFeedsAtEnds(plain.lines[0]) + "\\MWORK\\FAREA.DAT")) {
        const std::string bytes = BytesOf(*database);
        for (std::size_t at = 0; at + RecordLength <= bytes.size(); at += RecordLength) {
            const auto low = static_cast<std::uint8_t>(bytes[at + CdNumberField.offset]);
            const auto high = static_cast<std::uint8_t>(bytes[at + CdNumberField.offset + 1]);
            const auto cd = static_cast<std::int16_t>(static_cast<std::uint16_t>(low | high << 8));
            if (cd >= 1 && cd <= count) records[cd].push_back(static_cast<std::int64_t>(at / RecordLength + 1));
        }
    }

    // The entries the purge's patterns match, in byte order, with their kind.
    std::vector<std::pair<std::string, fs::file_type>> matched;
    std::optional<std::string> directory = HostDirectoryOfPattern(WithoutLineFeedsAtEnds(plain.lines[1]) + "\\cd1*.lst");
    std::error_code error;
    if (directory) {
        for (auto it = fs::directory_iterator(*directory, error); !error && it != fs::directory_iterator(); it.increment(error)) {
            const std::string name = it->path().filename().string();
            if (PurgeMatches(name)) matched.emplace_back(name, it->symlink_status().type());
        }
    }
    std::sort(matched.begin(), matched.end());

    std::size_t same = 0;
    std::vector<std::string> changed, added, gone, told;
    std::set<std::string> claimed;
    for (int cd = 1; cd <= count; ++cd) {
        const std::string listName = "cd" + std::to_string(cd) + ".lst";
        // The entry the list's name finds: its exact spelling, else the
        // first in byte order; an old list only when a regular file.
        const std::pair<std::string, fs::file_type>* old = nullptr;
        for (const auto& entry : matched) {
            if (Lowered(entry.first) != listName) continue;
            if (old == nullptr || entry.first == listName) old = &entry;
        }
        if (old != nullptr && old->second != fs::file_type::regular) old = nullptr;
        if (old != nullptr) claimed.insert(old->first);
        const std::vector<std::int64_t>& mine = records[cd];
        if (mine.empty()) {
            if (old != nullptr) gone.push_back(old->first);
            continue;
        }
        if (old == nullptr) {
            added.push_back(listName);
            continue;
        }
        const std::string bytes = BytesOf(fs::path(*directory) / old->first);
        if (bytes == Lines(mine)) {
            ++same;
            continue;
        }
        changed.push_back(old->first);
        const std::optional<std::set<std::int64_t>> theirs = PlainRecords(bytes);
        if (!theirs || Lines({theirs->begin(), theirs->end()}) != bytes) {
            told.push_back(old->first + ": its old bytes are not lines of record numbers as this program writes them "
                                        "(digits, then CR LF)");
        }
        if (!theirs) continue;
        std::vector<std::int64_t> gained, lost;
        for (const std::int64_t record : mine)
            if (!theirs->contains(record)) gained.push_back(record);
        for (const std::int64_t record : *theirs)
            if (!std::binary_search(mine.begin(), mine.end(), record)) lost.push_back(record);
        told.push_back(gained.empty() && lost.empty()
                           ? listName + " would change: the same records, written as this program writes them"
                           : listName + " would change: records gained: " + RecordsText(gained) +
                                 "; records lost: " + RecordsText(lost));
    }
    // The purge deletes every matched regular file: those no list claims are gone too.
    for (const auto& [name, type] : matched)
        if (type == fs::file_type::regular && !claimed.contains(name)) gone.push_back(name);
    std::sort(gone.begin(), gone.end());

    std::string text = "compared with the old lists: " + std::to_string(same) + " the same, " +
                       std::to_string(changed.size()) + " changed, " + std::to_string(added.size()) + " new, " +
                       std::to_string(gone.size()) + " gone\n";
    for (const std::string& line : told) text += "  " + line + "\n";
    if (!added.empty()) text += "  new: " + FirstFive(added) + "\n";
    if (!gone.empty()) text += "  gone: " + FirstFive(gone) + "\n";
    if (changed.empty() && added.empty() && gone.empty()) text += "  the run would write every list as it is now\n";
    return text;
}

// The site's old lists, and a link among them, held open across the run
// (a link itself, not its target): one the run deletes is left with no
// name, however the name is filled again after.
class HeldOldLists {
public:
    HeldOldLists(const std::string& root, const FuzzSite& site) {
        for (const FuzzSite::OldList& list : site.oldLists) Hold(root, "L/" + list.name, list.bytes, false);
        if (site.linkList) Hold(root, "L/cd5.lst", {}, true);
    }
    ~HeldOldLists() {
        for (const Held& held : held_)
            if (held.fd >= 0) ::close(held.fd);
    }
    HeldOldLists(const HeldOldLists&) = delete;
    HeldOldLists& operator=(const HeldOldLists&) = delete;

    // The paths of those deleted since, and whether every one left holds
    // its bytes as before.
    std::set<std::string> Deleted(const TreeSnapshot& after, bool* leftAsTheyWere) const {
        std::set<std::string> deleted;
        *leftAsTheyWere = true;
        for (const Held& held : held_) {
            struct stat st {};
            if (held.fd < 0 || ::fstat(held.fd, &st) != 0) std::abort();
            if (st.st_nlink == 0) {
                deleted.insert(held.path);
                continue;
            }
            if (held.link) continue;   // its target's bytes are another entry's
            const auto now = after.find(held.path);
            if (now == after.end() || now->second != held.bytes) *leftAsTheyWere = false;
        }
        return deleted;
    }

private:
    struct Held {
        std::string path;   // relative to the site
        std::string bytes;
        int fd;
        bool link;
    };
    void Hold(const std::string& root, const std::string& path, const std::string& bytes, bool link) {
        const int flags = link ? O_PATH | O_NOFOLLOW | O_CLOEXEC : O_RDONLY | O_CLOEXEC;
        held_.push_back({path, bytes, ::open((root + "/" + path).c_str(), flags), link});
    }
    std::vector<Held> held_;
};

// The entries of the list directory the purge would delete, as paths
// relative to the site.
std::set<std::string> PurgePlan(const std::string& root) {
    RunState state;   // planned by a run's own steps
    std::set<std::string> plan;
    SiteConfig site;
    try {
        site = ReadSiteConfig();
    } catch (const RunEnded&) {
        return plan;
    }
    ClearPendingArithmeticError();
    const std::optional<std::string> directory = HostDirectoryOfPattern(PurgePattern(site.ListDir, 1));
    if (!directory || !InsideSite(root, *directory)) return plan;
    const std::string canonical = std::filesystem::weakly_canonical(*directory).string();
    const std::string prefix = canonical == root ? std::string() : canonical.substr(root.size() + 1) + "/";
    for (int d = 1; d <= 9; ++d) {
        std::vector<PlannedEntry> entries;
        if (PlanMatchingDeletion(PurgePattern(site.ListDir, d), &entries) != 0) continue;
        for (const PlannedEntry& entry : entries)
            if (entry.fate == PlannedDeletion::Deleted) plan.insert(prefix + entry.name);
    }
    return plan;
}

TranscriptConsole console;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const FuzzSite input = DecodeFuzzSite(data, size);
    const std::string root = BuildFuzzSite(input);
    if (!RunStaysInSite(root, input.cfg)) return -1;   // not run, not kept

    const TreeSnapshot before = SnapshotTree(root, SnapshotTimes::All);
    ResetProgramState();
    const CheckResult check = CheckWithItsLines();
    if (SnapshotTree(root, SnapshotTimes::All) != before) SiteBroken("the check changes nothing in the site", input);

    const std::set<std::string> plan = PurgePlan(root);
    const std::string expectedComparison = ExpectedComparison(input);
    const HeldOldLists oldLists(root, input);
    const int status = RunInProcess(console);
    const std::string detail = "check " + std::to_string(check.status) + ", run " + std::to_string(status) +
                               "\ncheck:\n" + check.lines + "console:\n" + console.text;
    if (check.status != status) SiteBroken("the check predicts the run's exit status", input, detail);

    // The purge comes at the end of a run that finishes; the comparison is
    // told of every run that comes to its first progress line.
    const bool purged = status == 0;
    const bool listed = console.text.find("Processing Offline CD #") != std::string::npos;
    bool leftAsTheyWere = true;
    const std::set<std::string> deleted = oldLists.Deleted(SnapshotTree(root, SnapshotTimes::None), &leftAsTheyWere);
    if (deleted != (purged ? plan : std::set<std::string>{}))
        SiteBroken("the run deletes the old lists of the purge plan", input, detail);
    if (!leftAsTheyWere) SiteBroken("the old lists the run does not delete keep their bytes", input, detail);

    const std::string comparison = ComparisonIn(check.lines);
    if (comparison != (listed ? expectedComparison : std::string()))
        SiteBroken("the check compares the lists a run writes with the old ones", input,
                   detail + "expected comparison:\n" + (listed ? expectedComparison : std::string("none\n")));
    return 0;
}
