// The physical floor: the least work the job itself needs. The same reads,
// checks, creates, renames, purge and console writes as the floor
// (floor.cpp), in the same order, but each list's lines go out in one write.
//
//   romlist_physical_floor [--names-rules] FAREA.DAT LISTDIR CDS   (host paths)
//
// Its standard output and its lists are the same bytes as romlist's.
// --names-rules adds the system calls romlist's names rules need
// (floor_parts.h): the least work the job needs under those rules.
#include "floor_parts.h"

int main(int argc, char** argv) {
    std::string bytes;   // kept between lists: its storage is allocated once
    return floor_parts::RunFloor(argc, argv, "usage: romlist_physical_floor [--names-rules] FAREA.DAT LISTDIR CDS\n",
                                 [&bytes](int list, std::span<const std::uint32_t> records) {
                                     bytes.clear();
                                     for (std::uint32_t record : records) {
                                         char line[16];
                                         char* end = std::to_chars(line, line + sizeof line, record).ptr;
                                         *end++ = '\r';
                                         *end++ = '\n';
                                         bytes.append(line, static_cast<std::size_t>(end - line));
                                     }
                                     if (!bytes.empty()) (void)!::write(list, bytes.data(), bytes.size());
                                 });
}
