// The temporary directory of a test.
#include "support/scratch_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

ScratchDir::ScratchDir() {
    const char* tmp = std::getenv("TMPDIR");
    std::string base = (tmp != nullptr && *tmp != '\0') ? tmp : "/tmp";
    std::string templ = base + "/romlist-test-XXXXXX";
    std::vector<char> buffer(templ.begin(), templ.end());
    buffer.push_back('\0');
    if (::mkdtemp(buffer.data()) == nullptr) {
        ADD_FAILURE() << "cannot make a scratch directory under " << base;
        return;
    }
    path_ = std::filesystem::canonical(buffer.data()).string();
}

ScratchDir::~ScratchDir() {
    if (path_.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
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
