// The floor: the least work a run's rules allow in the run's own shape, with
// no name mapping, no configuration and no checks, so that romlist can be
// timed beside it.
//
//   romlist_floor FAREA.DAT LISTDIR CDS     (host paths)
//
// It reads the CdNumber of every record once, and for each CD writes its
// progress line, asks whether its list's name may be written, and when the
// CD has records creates its list under a name of its own, writes every
// record line as two writes (digits, then CR LF) and closes it; at the end
// it renames each list over its name and purges the old lists left (one
// directory scan, one unlink per list). Its standard output is the same
// text as romlist's in line mode.
#include "floor_parts.h"

int main(int argc, char** argv) {
    return floor_parts::RunFloor(argc, argv, "usage: romlist_floor [--names-rules] FAREA.DAT LISTDIR CDS\n",
                                 [](int list, std::span<const std::uint32_t> records) {
                                     for (std::uint32_t record : records) {
                                         char digits[16];
                                         char* end = std::to_chars(digits, digits + sizeof digits, record).ptr;
                                         (void)!::write(list, digits, static_cast<std::size_t>(end - digits));
                                         (void)!::write(list, "\r\n", 2);
                                     }
                                 });
}
