// Reading and writing text files line by line: CR ends a line read (with one
// LF after it), 1Ah ends the data for good, and lines written are the text
// and CR LF, handed to the file in blocks of whole lines.
#include "dos/text_line.h"

#include <algorithm>

#include "dos/error_stop.h"
#include "dos/number_text.h"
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

void MakeRoomForLine(TextOutputFile& file, std::size_t length, std::string_view name, std::source_location where) {
    if (file.pending + length + 2 > TextBlockSize) FlushTextLines(file, name, where);
    if (!file.block) file.block = std::make_unique_for_overwrite<char[]>(TextBlockSize);
}

void WriteNumberLines(TextOutputFile& file, std::span<const std::int32_t> numbers, std::string_view name,
                      std::source_location where) {
    // The longest line: a sign, ten digits, CR LF.
    constexpr std::size_t Longest = 13;
    if (!numbers.empty() && !file.block) MakeRoomForLine(file, 0, name, where);   // the first line: the block
    while (!numbers.empty()) {
        const std::size_t room = (TextBlockSize - file.pending) / Longest;
        if (room == 0) {
            // Perhaps no room: this line as any other, the lines held
            // written first when it does not fit.
            char digits[Longest];
            const char* end = WriteSignedDecimal(numbers.front(), digits);
            WriteTextLine(file, std::string_view(digits, static_cast<std::size_t>(end - digits)), name, where);
            numbers = numbers.subspan(1);
            continue;
        }
        // Room for this many lines of any number: their digits go straight
        // into the block.
        const std::span<const std::int32_t> fitting = numbers.first(std::min(room, numbers.size()));
        char* at = file.block.get() + file.pending;
        for (const std::int32_t number : fitting) {
            at = WriteSignedDecimal(number, at);
            *at++ = CarriageReturn;
            *at++ = LineFeed;
        }
        file.pending = static_cast<std::size_t>(at - file.block.get());
        numbers = numbers.subspan(fitting.size());
    }
}

namespace {

// What follows the write of the lines held, which gave `error`: a failing
// write ends the run with it (61 for a full disk, a quota, a file-size
// limit), whatever part of the lines the file took.
void EndBlockWrite(TextOutputFile& file, int error, std::string_view name, const std::source_location& where) {
    if (error != ErrNone) ErrorStop(error, name, where);
    file.stored += static_cast<std::int64_t>(file.pending);
    file.pending = 0;
}

}  // namespace

void FlushTextLines(TextOutputFile& file, std::string_view name, std::source_location where) {
    if (file.pending == 0) return;
    EndBlockWrite(file, WriteHandle(file.handle, file.block.get(), file.pending), name, where);
}

void CloseTextLines(TextOutputFile& file, std::string_view name, std::source_location where) {
    if (file.pending == 0) return CutAndCloseFile(file.handle);
    EndBlockWrite(file, WriteCutAndClose(file.handle, file.block.get(), file.pending), name, where);
}
