// romlist.cfg read the plain way, for the targets that check the reader and
// the runs built on it.
#pragma once

#include <string>
#include <string_view>

// The three lines read the plain way: the data ends at the first 1Ah, a
// line at a CR (one LF right after it belongs to the line end), a last line
// needs no CR; no data left for a line is 62, a longer line than the longest
// text 15. After a UTF-8 byte order mark at the start, which is dropped,
// each line that decodes to code page 437 is taken as that.
struct PlainReading {
    int error = 0;
    std::string lines[3];
};
PlainReading ReadPlainly(std::string_view data);

// A line with the LFs at both of its ends taken off.
std::string WithoutLineFeedsAtEnds(const std::string& line);
