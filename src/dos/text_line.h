// Text files line by line: reading a line ends it at CR (one LF after it is
// consumed too) and stops for good at the end-of-data mark 1Ah; writing a
// line is the text and CR LF, two writes, nothing buffered.
#pragma once

#include <array>
#include <cstddef>
#include <source_location>
#include <string_view>

#include "dos/file_handles.h"
#include "dos/text.h"

constexpr char EndOfDataMark = 0x1A;

// An open input text file with its read position. Reads ahead in blocks, but
// never past what a line needs beyond one block.
struct TextInputFile {
    FileHandle handle = 0;
    std::array<char, 4096> block{};
    std::size_t position = 0;    // next unread byte in block
    std::size_t filled = 0;      // bytes in block
    bool exhausted = false;      // the host reported the end of the file
    bool atEndMark = false;      // the read position stands on 1Ah
};

// Reads the next line. No byte left for a line is 62; a line longer than
// MaxTextLength is 15; a failing host read ends the run with its number.
// `name` is the file's name for the error message in words.
Text ReadTextLine(TextInputFile& file, std::string_view name,
                  std::source_location where = std::source_location::current());

// Writes text, then CR LF, as two host writes. 61 when a write stores fewer
// bytes than given; other refusals end the run with their number.
void WriteTextLine(FileHandle handle, std::string_view text, std::string_view name,
                   std::source_location where = std::source_location::current());
