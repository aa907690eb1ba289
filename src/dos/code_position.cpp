// Code positions from source locations: a module and a slot per source file
// that raises the error stop, so that call sites in different files never
// share a position. Files are known by their path below the checkout, so
// the folder the checkout lives in changes nothing.
#include "dos/code_position.h"

#include <string_view>

namespace {

struct SourceSlot {
    std::string_view file;
    std::uint32_t module;
    std::uint32_t slot;
};

// Files that raise the error stop on their own behalf. Any other file (a
// test, say) gets slot 0 of module 0.
constexpr SourceSlot Slots[] = {
    {"src/catalogue/catalogue_run.cpp", 0, 1},
    {"src/catalogue/site_config.cpp", 0, 2},
    {"src/catalogue/cd_list_files.cpp", 0, 3},
    {"src/filearea/file_area_store.cpp", 1, 1},
};

constexpr std::uint32_t LinesPerSlot = 4096;

// True when `path` is `file` or ends in a separator followed by it.
bool NamesFile(std::string_view path, std::string_view file) {
    if (path.size() < file.size() || path.substr(path.size() - file.size()) != file) return false;
    if (path.size() == file.size()) return true;
    const char before = path[path.size() - file.size() - 1];
    return before == '/' || before == '\\';
}

}  // namespace

std::uint32_t CodePositionOf(const std::source_location& where) {
    return CodePositionAt(where.file_name(), where.line());
}

std::uint32_t CodePositionAt(std::string_view file, std::uint32_t sourceLine) {
    std::uint32_t module = 0;
    std::uint32_t slot = 0;
    for (const SourceSlot& s : Slots) {
        if (NamesFile(file, s.file)) {
            module = s.module;
            slot = s.slot;
            break;
        }
    }
    std::uint32_t line = sourceLine % LinesPerSlot;
    if (line == 0) line = 1;
    return module * 65536u + slot * LinesPerSlot + line;
}
