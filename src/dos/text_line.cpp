// Reading and writing text files line by line: CR ends a line read (with one
// LF after it), 1Ah ends the data for good, and a line written is the text
// and CR LF handed straight to the file.
#include "dos/text_line.h"

#include <algorithm>

#include "dos/error_stop.h"
#include "host/error_numbers.h"

namespace {

constexpr char CarriageReturn = 0x0D;
constexpr char LineFeed = 0x0A;

// Makes sure at least one unread byte is in the block unless the file is
// exhausted. Reads one block only when the block is used up.
bool HaveByte(TextInputFile& file, std::string_view name, const std::source_location& where) {
    if (file.position < file.filled) return true;
    if (file.exhausted) return false;
    ReadOutcome read = ReadHandle(file.handle, file.block.data(), file.block.size());
    if (read.error != 0) ErrorStop(read.error, name, where);
    file.position = 0;
    file.filled = read.count;
    if (read.count == 0) file.exhausted = true;
    return read.count > 0;
}

}  // namespace

Text ReadTextLine(TextInputFile& file, std::string_view name, std::source_location where) {
    Text line;
    while (!file.atEndMark && HaveByte(file, name, where)) {
        const char* begin = file.block.data() + file.position;
        const char* end = file.block.data() + file.filled;
        const char* stop = std::find_if(begin, end, [](char c) {
            return c == CarriageReturn || c == EndOfDataMark;
        });
        // Only as many bytes as the longest line allows plus one, so that
        // the too-long line is caught without gathering more.
        std::size_t take = std::min<std::size_t>(stop - begin, MaxTextLength + 1 - line.size());
        line.append(begin, take);
        file.position += take;
        if (line.size() > MaxTextLength) ErrorStop(ErrStringTooLong, name, where);
        if (file.position == file.filled) continue;

        if (*stop == EndOfDataMark) {
            // Not consumed: the position stays on the mark for every later read.
            file.atEndMark = true;
            break;
        }
        ++file.position;   // the CR
        if (HaveByte(file, name, where) && file.block[file.position] == LineFeed) ++file.position;
        return line;
    }
    if (line.empty()) ErrorStop(ErrInputPastEnd, name, where);
    return line;
}

void WriteTextLine(FileHandle handle, std::string_view text, std::string_view name,
                   std::source_location where) {
    // A zero-length write is left out: the empty line is CR LF alone.
    if (!text.empty()) {
        if (int error = WriteHandle(handle, text.data(), text.size()); error != 0)
            ErrorStop(error, name, where);
    }
    if (int error = WriteHandle(handle, "\r\n", 2); error != 0) ErrorStop(error, name, where);
}
