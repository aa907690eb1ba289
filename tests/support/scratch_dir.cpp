// The temporary directory of a test.
#include "support/scratch_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "support/unprivileged.h"

// Returns an empty path after recording a test failure, so callers have to check for it. The
// canonical form lets tests compare paths even where the temporary directory is reached through a
// symbolic link.
std::filesystem::path MakeTemporaryDirectory(std::string_view prefix) {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path base = TemporaryBase();
    // Seeded once per process; later calls continue the same sequence.
    static std::mt19937_64 draw{std::random_device{}()};
    // A name already taken makes create_directory return false without an error, which leads to
    // another draw. A real error, such as a missing base, ends the loop at once.
    for (int attempt = 0; attempt < 100 && !error; ++attempt) {
        const fs::path candidate = base / (std::string(prefix) + std::to_string(draw() % 1000000000u));
        if (fs::create_directory(candidate, error)) return fs::canonical(candidate, error);
    }
    ADD_FAILURE() << "cannot make a temporary directory under " << base.string();
    return {};
}

ScratchDir::ScratchDir() : path_(MakeTemporaryDirectory("romlist-test-").string()) {}

ScratchDir::~ScratchDir() {
    // The path is empty when the constructor could not make a directory; there is nothing to
    // remove then.
    if (path_.empty()) return;
    std::error_code ignored;
    // Tests leave directories closed to their owner: open them again so
    // that a user other than root can remove them.
    namespace fs = std::filesystem;
    for (auto it = fs::recursive_directory_iterator(path_, ignored); it != fs::recursive_directory_iterator();
         it.increment(ignored)) {
        // Setting permissions follows symbolic links, so links are skipped to leave their targets
        // alone. The directory is opened before the iterator's next step tries to enter it.
        if (it->is_directory(ignored) && !it->is_symlink(ignored))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
    fs::remove_all(path_, ignored);
}

std::string ScratchDir::Path(std::string_view relative) const {
    return path_ + "/" + std::string(relative);
}

std::string ScratchDir::WriteFile(std::string_view relative, std::string_view bytes) const {
    const std::string full = Path(relative);
    std::ofstream out(full, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) ADD_FAILURE() << "cannot write " << full;
    return full;
}

std::string ScratchDir::ReadFile(std::string_view relative) const {
    std::ifstream in(Path(relative), std::ios::binary);
    if (!in) return "<missing>";
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool ScratchDir::Exists(std::string_view relative) const {
    std::error_code ignored;
    // symlink_status looks at the link itself, so a dangling link exists too.
    return std::filesystem::symlink_status(Path(relative), ignored).type() !=
           std::filesystem::file_type::not_found;
}

std::string ScratchDir::MakeDir(std::string_view relative) const {
    const std::string full = Path(relative);
    std::error_code error;
    std::filesystem::create_directories(full, error);
    if (error) ADD_FAILURE() << "cannot make directory " << full << ": " << error.message();
    return full;
}

std::vector<std::string> NamesInDirectory(const std::string& dir) {
    std::vector<std::string> names;
    std::error_code error;
    // An error while opening or advancing ends the loop; names gathered before a failed step are
    // still returned.
    for (std::filesystem::directory_iterator it(dir, error), end; !error && it != end; it.increment(error))
        names.push_back(it->path().filename().string());
    return names;
}
