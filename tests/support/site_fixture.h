// A temporary site directory for end-to-end tests: romlist.cfg, the
// database under BASE\MWORK and the list directory, built from the record
// layout of the program itself.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

class TestSite {
public:
    TestSite();
    ~TestSite();
    TestSite(const TestSite&) = delete;
    TestSite& operator=(const TestSite&) = delete;

    const std::filesystem::path& Root() const { return root_; }
    std::filesystem::path Path(const std::string& relative) const { return root_ / relative; }

    // Writes romlist.cfg from raw bytes, or from three lines ended by CR LF.
    void WriteConfigBytes(const std::string& bytes) const;
    void WriteConfig(const std::string& baseDir, const std::string& listDir,
                     const std::string& cdCount) const;

    // Writes <dir>/MWORK/FAREA.DAT with one blank record per CD number given.
    void WriteDatabase(const std::vector<std::int16_t>& cdNumbers,
                       const std::string& baseDir = "BASE") const;

    void WriteFile(const std::string& relative, const std::string& bytes) const;
    std::string ReadFile(const std::string& relative) const;
    bool Exists(const std::string& relative) const;
    void MakeDir(const std::string& relative) const;

    // Names in a directory of the site, sorted.
    std::vector<std::string> List(const std::string& relative) const;

    // Gives the whole tree to uid/gid 65534, for runs as that user (POSIX).
    void GiveToUnprivileged() const;

private:
    std::filesystem::path root_;
};

// A site with one record on every CD from 1 to cdCount (record n on CD n),
// so that every CD done leaves its list, and an empty list directory LISTS.
void MakeOneRecordPerCdSite(const TestSite& site, int cdCount);

// Sets the permission bits of a path of the site (throws when it cannot),
// and removes a path of the site with all below it.
void Chmod(const TestSite& site, const std::string& relative, unsigned mode);
void Remove(const TestSite& site, const std::string& relative);

// The console lines of a normal run in line mode with the given CD count,
// each ended by LineEnd (run_program.h).
std::string NormalRunOutput(int cdCount);
