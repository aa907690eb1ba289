// Text files line by line: reading a line ends it at CR (one LF after it is
// consumed too) and stops for good at the end-of-data mark 1Ah; writing a
// line is the text and CR LF, gathered with the lines after it into blocks
// of whole lines, each block one write.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <source_location>
#include <span>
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

// The most bytes of whole lines an output text file holds before they go
// to the file in one write: a list of a few thousand records is one write.
constexpr std::size_t TextBlockSize = 32 * 1024;

// An output text file over a handle just created or emptied, written from
// its start: the lines not yet in the file, and how many bytes are.
struct TextOutputFile {
    explicit TextOutputFile(FileHandle h) : handle(h) {}
    FileHandle handle;
    std::unique_ptr<char[]> block;   // TextBlockSize bytes from the first line on
    std::size_t pending = 0;         // bytes of whole lines in block
    std::int64_t stored = 0;         // bytes in the file
};

// WriteTextLine's out-of-line part: the lines held written first when a
// line of `length` bytes would take them past the block, and a block taken
// at the first line.
void MakeRoomForLine(TextOutputFile& file, std::size_t length, std::string_view name, std::source_location where);

// Adds text (at most MaxTextLength bytes), then CR LF, to the lines held;
// first writes those to the file when the line would take them past
// TextBlockSize. Inline for the line that fits the block: a run adds one
// per record.
inline void WriteTextLine(TextOutputFile& file, std::string_view text, std::string_view name,
                          std::source_location where = std::source_location::current()) {
    if (!file.block || file.pending + text.size() + 2 > TextBlockSize) MakeRoomForLine(file, text.size(), name, where);
    char* at = file.block.get() + file.pending;
    std::memcpy(at, text.data(), text.size());
    at[text.size()] = '\r';
    at[text.size() + 1] = '\n';
    file.pending += text.size() + 2;
}

// Adds a line of each number's decimal digits ("-" first for a negative
// one), as WriteTextLine of each would: the lines of a list, one per record.
void WriteNumberLines(TextOutputFile& file, std::span<const std::int32_t> numbers, std::string_view name,
                      std::source_location where = std::source_location::current());

// Writes the lines held in one write. A failing write ends the run: 61 for
// a full disk, a quota or a file-size limit, else the number of the
// refusal; what the file then holds is not told.
void FlushTextLines(TextOutputFile& file, std::string_view name,
                    std::source_location where = std::source_location::current());

// FlushTextLines, then the file cut at its position and closed
// (CutAndCloseFile); the last write and the close take one look at the
// handle table. A failing last write ends the run with the file open, for
// the end to close.
void CloseTextLines(TextOutputFile& file, std::string_view name,
                    std::source_location where = std::source_location::current());
