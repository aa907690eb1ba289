// Temporary site directories for end-to-end tests.
#include "support/site_fixture.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "filearea/file_area_record.h"
#include "support/run_program.h"
#include "support/scratch_dir.h"

namespace fs = std::filesystem;

TestSite::TestSite() : root_(MakeTemporaryDirectory("romlist-site-")) {
    // Going on with an empty root would make every relative name resolve against the working
    // directory of the test itself.
    if (root_.empty()) throw std::runtime_error("cannot make a site directory");
    std::error_code ignored;
    // Lets other users enter and list the site whatever the umask is, which runs under another
    // user id depend on.
    fs::permissions(root_, fs::perms(0755), ignored);
}

TestSite::~TestSite() {
    std::error_code ignored;
    // Make everything removable again (tests leave read-only files behind).
    for (auto it = fs::recursive_directory_iterator(root_, ignored);
         it != fs::recursive_directory_iterator(); it.increment(ignored)) {
        // Links are passed over because the change would land on their targets, possibly outside
        // the site.
        if (!it->is_symlink(ignored)) fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
    fs::remove_all(root_, ignored);
}

void TestSite::WriteConfigBytes(const std::string& bytes) const { WriteFile("romlist.cfg", bytes); }

void TestSite::WriteConfig(const std::string& baseDir, const std::string& listDir,
                           const std::string& cdCount) const {
    WriteConfigBytes(baseDir + "\r\n" + listDir + "\r\n" + cdCount + "\r\n");
}

// Writes one record of RecordLength bytes per number, in the given order, so three numbers give a
// file of 3 * RecordLength bytes. Numbers may repeat, and an empty list leaves an empty file.
void TestSite::WriteDatabase(const std::vector<std::int16_t>& cdNumbers, const std::string& baseDir) const {
    MakeDir(baseDir + "/MWORK");
    std::string bytes;
    for (std::int16_t cd : cdNumbers) {
        FileAreaRecord record;
        MakeBlankRecord(record);
        StoreInt16(record, CdNumberField, cd);
        bytes.append(reinterpret_cast<const char*>(record.bytes.data()), RecordLength);
    }
    WriteFile(baseDir + "/MWORK/FAREA.DAT", bytes);
}

void TestSite::WriteFile(const std::string& relative, const std::string& bytes) const {
    fs::path path = root_ / relative;
    // Parents are made on demand, so a test can write into a nested directory without calling
    // MakeDir first.
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

// A file that cannot be opened reads as an empty string, just like an empty file; Exists tells a
// missing one apart.
std::string TestSite::ReadFile(const std::string& relative) const {
    std::ifstream in(root_ / relative, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

bool TestSite::Exists(const std::string& relative) const {
    std::error_code ignored;
    // Asks about the link itself, so a dangling symbolic link counts as existing.
    return fs::exists(fs::symlink_status(root_ / relative, ignored));
}

void TestSite::MakeDir(const std::string& relative) const { fs::create_directories(root_ / relative); }

std::vector<std::string> TestSite::List(const std::string& relative) const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(root_ / relative)) names.push_back(entry.path().filename().string());
    // Directory order is unspecified; sorting lets tests compare against a fixed list. A directory
    // that cannot be read throws.
    std::sort(names.begin(), names.end());
    return names;
}

std::string NormalRunOutput(int cdCount) {
    std::string out;
    // For a count of 2 this gives the lines for CD 1 and CD 2, then three blank lines and
    // "Finished!". With 0 the output starts at the blank lines.
    for (int cd = 1; cd <= cdCount; ++cd) out += "Processing Offline CD # " + std::to_string(cd) + " " + LineEnd;
    return out + LineEnd + LineEnd + LineEnd + "Finished!" + LineEnd;
}

void Chmod(const TestSite& site, const std::string& relative, unsigned mode) {
    std::filesystem::permissions(site.Path(relative), static_cast<std::filesystem::perms>(mode));
}

// Takes a file or a whole tree; a name that does not exist is no error.
void Remove(const TestSite& site, const std::string& relative) { std::filesystem::remove_all(site.Path(relative)); }

// With cdCount 3 the configuration says 3, the database holds one record each for CDs 1, 2 and 3,
// and LISTS starts out empty.
void MakeOneRecordPerCdSite(const TestSite& site, int cdCount) {
    std::vector<std::int16_t> cds;
    for (int cd = 1; cd <= cdCount; ++cd) cds.push_back(static_cast<std::int16_t>(cd));
    site.WriteConfig("BASE", "LISTS", std::to_string(cdCount));
    site.WriteDatabase(cds);
    site.MakeDir("LISTS");
}
