// A temporary directory for a test, removed with everything in it when the
// test is done.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// Makes a new directory with a unique name beginning with `prefix` in the
// host's directory for temporary files; returns its canonical path.
std::filesystem::path MakeTemporaryDirectory(std::string_view prefix);

// The names in a host directory, in the directory's own order ("." and ".."
// never); none when it cannot be read.
std::vector<std::string> NamesInDirectory(const std::string& dir);

class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    // The directory's absolute host path, without a trailing "/".
    const std::string& path() const { return path_; }
    // path() + "/" + relative.
    std::string Path(std::string_view relative) const;

    // Writes a file (relative to the directory) holding exactly `bytes`,
    // replacing any earlier one; returns its full path.
    std::string WriteFile(std::string_view relative, std::string_view bytes) const;
    // The whole content of a file, or "<missing>" when it cannot be read.
    std::string ReadFile(std::string_view relative) const;
    bool Exists(std::string_view relative) const;
    // Makes a directory (and its parents); returns its full path.
    std::string MakeDir(std::string_view relative) const;

private:
    std::string path_;
};
