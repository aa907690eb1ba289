// Code positions from source locations: the module by the source folder, and
// a slot per source file so that call sites in different files never share a
// position.
#include "system/code_position.h"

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
    {"catalogue/catalogue_run.cpp", 0, 1},
    {"catalogue/site_config.cpp", 0, 2},
    {"catalogue/cd_list_files.cpp", 0, 3},
    {"filearea/file_area_store.cpp", 1, 1},
};

constexpr std::uint32_t LinesPerSlot = 4096;

bool EndsWith(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

}  // namespace

std::uint32_t CodePositionOf(const std::source_location& where) {
    std::string_view file = where.file_name();
    std::uint32_t module = file.find("filearea/") != std::string_view::npos ? 1 : 0;
    std::uint32_t slot = 0;
    for (const SourceSlot& s : Slots) {
        if (EndsWith(file, s.file)) {
            module = s.module;
            slot = s.slot;
            break;
        }
    }
    std::uint32_t line = where.line() % LinesPerSlot;
    if (line == 0) line = 1;
    return module * 65536u + slot * LinesPerSlot + line;
}
