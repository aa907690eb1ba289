// Reading text lines from real files (line ends, the end-of-data mark, the
// longest line, block boundaries) and writing lines with CR LF in blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <source_location>
#include <span>
#include <string>
#include <vector>

#include "dos/code_position.h"
#include "dos/console.h"
#include "dos/error_stop.h"
#include "dos/file_handles.h"
#include "dos/number_text.h"
#include "dos/text_line.h"
#include "support/screen_model.h"
#include "support/site_fixture.h"

namespace {

using namespace std::string_literals;

// Offset around which the read cases place line ends and the 1Ah mark, and the most a read may
// take beyond the lines it returned. It is a number of this test's own: if the reader worked in
// another block size, the boundary cases would still pass but would no longer meet a boundary.
constexpr std::size_t BlockSize = 4096;

// What a read gave: a line, or the error number of the run's end.
struct ReadResult {
    Text line;
    // With an error set, Read leaves the line empty, so the defaulted comparison also checks
    // failures without regard to text gathered before them.
    int error = 0;
    bool operator==(const ReadResult&) const = default;
};

void PrintTo(const ReadResult& r, std::ostream* os) {
    // Lines here can be as long as a text may be, so a failing comparison prints the first 40
    // bytes and the full length. Two long lines that differ late look alike except for that
    // length.
    if (r.error != 0)
        *os << "error " << r.error;
    else
        *os << testing::PrintToString(r.line.size() > 40 ? r.line.substr(0, 40) + "..." : r.line)
            << " (" << r.line.size() << " bytes)";
}

ReadResult Line(std::string text) { return {std::move(text), 0}; }
// A read with no data left: no text, and the run ended with error 62.
const ReadResult Past{"", 62};

class TextLineTest : public ::testing::Test {
protected:
    // The back end is a pointer to a member of the fixture, so TearDown must take it away before
    // screen_ is destroyed.
    void SetUp() override { SetConsoleBackEnd(&screen_); }
    void TearDown() override {
        // The read tests leave their handles open, and a test calling ReadAll in a loop gathers
        // one for each call. They are all closed here.
        CloseAllFiles();
        SetConsoleBackEnd(nullptr);
        ClearPendingArithmeticError();
    }

    std::string PathOf(const std::string& name) const { return site_.Path(name).string(); }

    // Writes the bytes to a file and opens it for reading.
    TextInputFile OpenWith(const std::string& bytes) {
        // Each call rewrites the same input.txt, so a file from an earlier call must not be read
        // again after the next one.
        site_.WriteFile("input.txt", bytes);
        OpenOutcome opened = OpenExistingFile(PathOf("input.txt"), FileAccess::Read);
        // ASSERT_EQ cannot stand here, because it returns nothing and this function returns a
        // value. After a failed open the test goes on with the handle it got.
        EXPECT_EQ(opened.error, 0);
        TextInputFile file;
        file.handle = opened.handle;
        return file;
    }

    // Turns the exception that ends a run into a value, so that a list of reads can hold lines and
    // errors side by side and be compared at once.
    static ReadResult Read(TextInputFile& file) {
        try {
            return Line(ReadTextLine(file, "input.txt"));
        } catch (const RunEnded& end) {
            return {"", end.errorNumber};
        }
    }

    // Reads `count` times, going on after a failed read as well.
    std::vector<ReadResult> ReadAll(const std::string& bytes, std::size_t count) {
        // One TextInputFile serves all the reads, since bytes read ahead of a line have to reach
        // the next call. A new one on the same handle would lose them.
        TextInputFile file = OpenWith(bytes);
        std::vector<ReadResult> results;
        for (std::size_t i = 0; i < count; ++i) results.push_back(Read(file));
        return results;
    }

    TestSite site_;
    ScreenModel screen_{80, 25};
};

TEST_F(TextLineTest, LineEndsAndTheEndOfData) {
    const std::string a4095(BlockSize - 1, 'a');
    const std::string a4096(BlockSize, 'a');
    struct Case {
        const char* what;
        std::string bytes;
        // The length of this list is also the number of reads made. A second Past at its end
        // checks that the end of data lasts: after "A", 1Ah, "B", later reads must not go on to
        // "B".
        std::vector<ReadResult> reads;
    };
    // The rule behind the cases: CR ends a line, one LF directly after it is dropped, and any
    // other LF is data. So "A\r\n\nB\r\n" gives "A" and then "\nB", while "A\nB\nC\n" is a single
    // line. 1Ah ends the data wherever it stands, and a last line needs no line end. With 4095
    // bytes before CR LF, the CR is the last byte of one block and the LF the first of the next,
    // where it must still be dropped.
    const Case cases[] = {
        {"CR LF", "C:\\SITE\r\nC:\\SITE\\LISTS\r\n12\r\n",
         {Line("C:\\SITE"), Line("C:\\SITE\\LISTS"), Line("12"), Past, Past}},
        {"CR alone", "C:\\SITE\rC:\\SITE\\LISTS\r12\r",
         {Line("C:\\SITE"), Line("C:\\SITE\\LISTS"), Line("12"), Past}},
        {"LF CR", "C:\\SITE\n\rC:\\SITE\\LISTS\n\r12\n\r",
         {Line("C:\\SITE\n"), Line("C:\\SITE\\LISTS\n"), Line("12\n"), Past}},
        {"CR LF LF", "C:\\SITE\r\n\nC:\\SITE\\LISTS\r\n\n12\r\n\n",
         {Line("C:\\SITE"), Line("\nC:\\SITE\\LISTS"), Line("\n12"), Line("\n"), Past}},
        {"LF alone", "C:\\SITE\nC:\\SITE\\LISTS\n12\n",
         {Line("C:\\SITE\nC:\\SITE\\LISTS\n12\n"), Past, Past}},
        {"A CR LF LF B CR LF", "A\r\n\nB\r\n", {Line("A"), Line("\nB"), Past}},
        {"A LF CR B", "A\n\rB", {Line("A\n"), Line("B"), Past}},
        {"A LF B LF C LF", "A\nB\nC\n", {Line("A\nB\nC\n"), Past}},
        {"last line without a line end", "A\r\nB", {Line("A"), Line("B"), Past, Past}},
        {"1Ah after a line", "A\r\n\x1A" "B\r\n", {Line("A"), Past, Past}},
        {"1Ah inside a line", "A\x1A" "B", {Line("A"), Past, Past, Past}},
        {"1Ah inside line 2", "L1\r\nL\x1A" "2\r\n3\r\n", {Line("L1"), Line("L"), Past}},
        {"1Ah first", "\x1A\r\nA\r\n", {Past, Past}},
        {"empty file", "", {Past, Past}},
        {"CR LF alone", "\r\n", {Line(""), Past}},
        {"empty lines", "\r\r\n\r", {Line(""), Line(""), Line(""), Past}},
        {"NUL and other bytes", "a\0b\n\t\xff\r\n"s, {Line("a\0b\n\t\xff"s), Past}},
        {"CR at the end of a block, LF at the start of the next", a4095 + "\r\nb\r\n",
         {Line(a4095), Line("b"), Past}},
        {"CR LF LF across a block boundary", a4095 + "\r\n\nb", {Line(a4095), Line("\nb"), Past}},
        {"CR LF across a block boundary then 1Ah", a4095 + "\r\n\x1A", {Line(a4095), Past}},
        {"CR as the last byte of a full block", a4095 + "\r", {Line(a4095), Past}},
        {"CR LF at the start of a block", a4096 + "\r\nb", {Line(a4096), Line("b"), Past}},
        {"a line filling a block exactly", a4096, {Line(a4096), Past}},
        {"1Ah at the start of a block", a4096 + "\x1A" "b\r\n", {Line(a4096), Past, Past}},
        {"a line across several blocks", std::string(3 * BlockSize + 7, 'c') + "\r\nd",
         {Line(std::string(3 * BlockSize + 7, 'c')), Line("d"), Past}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ReadAll(c.bytes, c.reads.size()), c.reads);
    }
}

TEST_F(TextLineTest, TheLongestLineIsReadAndOneByteMoreIsError15) {
    const std::string longest(MaxTextLength, 'x');
    EXPECT_EQ(ReadAll(longest + "\r\nB\r\n", 3), (std::vector{Line(longest), Line("B"), Past}));
    EXPECT_EQ(ReadAll(longest, 2), (std::vector{Line(longest), Past}));
    // The mark is not part of the line, so a line of the greatest length followed by 1Ah is still
    // read whole.
    EXPECT_EQ(ReadAll(longest + "\x1A", 2), (std::vector{Line(longest), Past}));
    EXPECT_EQ(ReadAll(longest + "x\r\n", 1), (std::vector<ReadResult>{{"", 15}}));
    // The limit counts each line for itself: "A" is returned first, and only the read of the
    // second line fails.
    EXPECT_EQ(ReadAll("A\r\n" + longest + "x", 2), (std::vector<ReadResult>{Line("A"), {"", 15}}));
    // A line far longer than any text is refused without reading it all.
    EXPECT_EQ(ReadAll(std::string(1 << 20, 'x'), 1), (std::vector<ReadResult>{{"", 15}}));
}

// Lines are read ahead by at most one block: whatever follows the lines
// needed, a megabyte of junk say, stays unread in the file.
TEST_F(TextLineTest, ReadsNoFurtherThanOneBlockBeyondTheLine) {
    const std::string lines = "A\r\n" + std::string(MaxTextLength, 'x') + "\r\nC\r\n";
    // FFh is neither a line end nor 1Ah, so nothing in the junk would stop a reader that went on
    // into it.
    const std::string junk(1 << 20, '\xff');
    TextInputFile file = OpenWith(lines + junk);
    EXPECT_EQ(Read(file), Line("A"));
    EXPECT_EQ(Read(file).line.size(), MaxTextLength);
    EXPECT_EQ(Read(file), Line("C"));

    std::size_t unread = 0;
    std::vector<char> buffer(1 << 16);
    for (;;) {
        // Reads on from the handle itself, past the reader's buffer, so the count is of bytes the
        // reader never took from the file.
        ReadOutcome rest = ReadHandle(file.handle, buffer.data(), buffer.size());
        ASSERT_EQ(rest.error, 0);
        if (rest.count == 0) break;
        unread += rest.count;
    }
    const std::size_t consumed = lines.size() + junk.size() - unread;
    EXPECT_LE(consumed, lines.size() + BlockSize);
}

TEST_F(TextLineTest, AFailingHostReadEndsTheRunWithItsNumber) {
    site_.WriteFile("output.txt", "A\r\n");
    OpenOutcome opened = OpenExistingFile(PathOf("output.txt"), FileAccess::Write);
    ASSERT_EQ(opened.error, 0);
    char byte;
    // The expected number comes from the same failing call made directly, a read on a handle
    // opened for writing, so the test holds whatever number the host's error is given.
    const int hostError = ReadHandle(opened.handle, &byte, 1).error;
    ASSERT_NE(hostError, 0);

    const int notOpen = 99;
    ASSERT_FALSE(IsOpenHandle(notOpen));
    const int notOpenError = ReadHandle(notOpen, &byte, 1).error;
    ASSERT_NE(notOpenError, 0);

    // The first element is spelt as std::pair so that the list has a type, which the bare braces
    // of the second then take.
    for (auto [handle, expected] : {std::pair{opened.handle, hostError}, {notOpen, notOpenError}}) {
        SCOPED_TRACE(handle);
        TextInputFile file;
        file.handle = handle;
        EXPECT_EQ(Read(file), (ReadResult{"", expected}));
    }
}

TEST_F(TextLineTest, TheErrorStopNamesTheCallSite) {
    TextInputFile file = OpenWith("");
    // Taken here and passed on, so the position expected is exactly the one given to the call.
    const std::source_location where = std::source_location::current();
    try {
        ReadTextLine(file, "input.txt", where);
        ADD_FAILURE() << "reading an empty file went on";
    } catch (const RunEnded& end) {
        EXPECT_EQ(end.errorNumber, 62);
        EXPECT_EQ(end.codePosition, CodePositionOf(where));
    }
}

class WriteTextLineTest : public TextLineTest {
protected:
    TextOutputFile Create(const std::string& name) {
        OpenOutcome created = CreateOrEmptyFile(PathOf(name));
        EXPECT_EQ(created.error, 0);
        return TextOutputFile(created.handle);
    }
    // The error number a run ends with when these lines are written and
    // flushed (or flushed and closed), 0 when none.
    static int ErrorOf(TextOutputFile& file, const std::vector<std::string>& lines, bool close = false) {
        // Both steps are inside the try, because a write can end the run as well as the flush once
        // the lines held fill a block.
        try {
            for (const std::string& line : lines) WriteTextLine(file, line, "list");
            if (close) {
                CloseTextLines(file, "list");
            } else {
                FlushTextLines(file, "list");
            }
        } catch (const RunEnded& end) {
            return end.errorNumber;
        }
        return 0;
    }
};

TEST_F(WriteTextLineTest, RecordNumbersBecomeDigitsAndCrLf) {
    TextOutputFile file = Create("cd1.lst");
    for (std::int64_t record : {3, 17})
        WriteTextLine(file, TrimSetRight(TrimSetLeft(DecimalText(record), " "), " "), "cd1.lst");
    // Lines are held in the TextOutputFile until a flush. CloseFile is given only the handle, so
    // without this call they would not reach the file.
    FlushTextLines(file, "cd1.lst");
    CloseFile(file.handle);
    EXPECT_EQ(site_.ReadFile("cd1.lst"), "\x33\x0D\x0A\x31\x37\x0D\x0A");
}

TEST_F(WriteTextLineTest, LinesGoToTheFileInBlocksOfWholeLines) {
    TextOutputFile file = Create("lines.txt");
    // Written text goes out unchanged, with NUL, 1Ah and a lone CR inside a line, although a
    // reader would end the line or the data there. The s suffix keeps the bytes after the NUL.
    const std::string lines = "\r\na\0\x1A\r\xff\r\n"s + std::string(MaxTextLength, 'w') + "\r\n";
    WriteTextLine(file, "", "lines.txt");
    WriteTextLine(file, "a\0\x1A\r\xff"s, "lines.txt");
    WriteTextLine(file, std::string(MaxTextLength, 'w'), "lines.txt");
    EXPECT_EQ(site_.ReadFile("lines.txt"), "");
    FlushTextLines(file, "lines.txt");
    EXPECT_EQ(site_.ReadFile("lines.txt"), lines);

    // Past a block, the file holds whole lines only, a block at a time.
    std::string more;
    // Each line is 7 digits and CR LF, 9 bytes, and no two are alike, so a lost or repeated line
    // shows. The loop stops at the first line that passes the block size, when one block must have
    // been written.
    for (int i = 0; more.size() <= TextBlockSize; ++i) {
        const std::string line = std::to_string(1000000 + i * 7);
        WriteTextLine(file, line, "lines.txt");
        more += line + "\r\n";
    }
    const std::string inFile = site_.ReadFile("lines.txt");
    EXPECT_EQ(inFile.substr(0, lines.size()), lines);
    const std::string blocked = inFile.substr(lines.size());
    // A block of whole 9-byte lines falls at most 8 bytes short of the block size; a larger gap
    // would mean it was written too early.
    EXPECT_GT(blocked.size(), TextBlockSize - 10);
    EXPECT_LE(blocked.size(), TextBlockSize);
    EXPECT_EQ(blocked, more.substr(0, blocked.size()));
    EXPECT_EQ(blocked.substr(blocked.size() - 2), "\r\n");
    FlushTextLines(file, "lines.txt");
    CloseFile(file.handle);
    EXPECT_EQ(site_.ReadFile("lines.txt"), lines + more);

    // Nothing written, nothing in the file: no end-of-data mark at close.
    TextOutputFile empty = Create("empty.lst");
    FlushTextLines(empty, "empty.lst");
    CloseFile(empty.handle);
    EXPECT_EQ(site_.ReadFile("empty.lst"), "");
}

// The lines of WriteNumberLines are those of WriteTextLine of each number's
// digits: the same bytes and the same blocks, each run ending anywhere in a
// block.
TEST_F(WriteTextLineTest, NumberLinesAreTheTextLinesOfTheirDigits) {
    // Values on both sides of a change in the number of digits, and the limits of the type. The
    // smallest has no positive counterpart in 32 bits, so negating it to get its digits would
    // overflow.
    std::vector<std::int32_t> numbers = {0, 9, 10, 99, 100, -1, -10, std::numeric_limits<std::int32_t>::min(),
                                         std::numeric_limits<std::int32_t>::max(), 999999999, 1000000000};
    // Mixes short and long numbers so that lines meet the block ends at varying places. The
    // largest product, 11999 * 5 * 1231 = 73853845, fits in 32 bits.
    for (std::int32_t i = 0; i < 12000; ++i) numbers.push_back(i % 7 == 0 ? i : i * (i % 5 + 1) * 1231);
    // Runs of 1, 2, 3, ... numbers; the stored bytes compared after each.
    auto write = [&](const std::string& name, bool asNumbers, std::vector<std::int64_t>* stored) {
        TextOutputFile file = Create(name);
        std::size_t at = 0;
        for (std::size_t run = 1; at < numbers.size(); ++run) {
            // The last run is cut to what is left: 154 runs take 11935 of the 12011 numbers, and
            // the 155th takes 76.
            const std::span<const std::int32_t> part = std::span(numbers).subspan(at, std::min(run, numbers.size() - at));
            if (asNumbers) {
                WriteNumberLines(file, part, name);
            } else {
                for (const std::int32_t n : part) WriteTextLine(file, std::to_string(n), name);
            }
            // Noted after each run, because the finished files would be equal even if the two ways
            // wrote their blocks at different moments.
            stored->push_back(file.stored);
            at += part.size();
        }
        FlushTextLines(file, name);
        CloseFile(file.handle);
    };
    std::vector<std::int64_t> numberBlocks, textBlocks;
    write("numbers.lst", true, &numberBlocks);
    write("texts.lst", false, &textBlocks);
    EXPECT_EQ(numberBlocks, textBlocks);
    const std::string bytes = site_.ReadFile("numbers.lst");
    EXPECT_EQ(bytes, site_.ReadFile("texts.lst"));
    // Makes sure the comparison covered several block changes and not just the final flush.
    EXPECT_GT(bytes.size(), 2 * TextBlockSize);
}

TEST_F(WriteTextLineTest, AFullDiskIsError61AndARefusedWriteItsNumber) {
    // An empty line still puts CR LF in the file, so it must fail on the full device just as "3"
    // does.
    for (const std::vector<std::string>& lines : {std::vector<std::string>{"3"}, std::vector<std::string>{""}}) {
        OpenOutcome full = OpenExistingFile("/dev/full", FileAccess::Write);
        ASSERT_EQ(full.error, 0);
        TextOutputFile file(full.handle);
        EXPECT_EQ(ErrorOf(file, lines), 61);
    }

    site_.WriteFile("readonly.txt", "");
    OpenOutcome reading = OpenExistingFile(PathOf("readonly.txt"), FileAccess::Read);
    ASSERT_EQ(reading.error, 0);
    const int refused = WriteHandle(reading.handle, "x", 1);
    ASSERT_NE(refused, 0);
    TextOutputFile file(reading.handle);
    // Outside the try because this line is only held; the refusal comes with the flush, whose call
    // site the error must name.
    WriteTextLine(file, "3", "readonly.txt");
    const std::source_location where = std::source_location::current();
    try {
        FlushTextLines(file, "readonly.txt", where);
        ADD_FAILURE() << "the write went on";
    } catch (const RunEnded& end) {
        EXPECT_EQ(end.errorNumber, refused);
        EXPECT_EQ(end.codePosition, CodePositionOf(where));
    }
    EXPECT_EQ(site_.ReadFile("readonly.txt"), "");
}

// Closing writes the lines held and closes the file; with none held it
// closes it alone. Either way the file ends at its position.
TEST_F(WriteTextLineTest, ClosingWritesTheLinesHeldAndCutsTheFile) {
    for (const std::vector<std::string>& lines : {std::vector<std::string>{"12", "3"}, std::vector<std::string>{}}) {
        // The old content is longer than the new: "12" and "3" make 7 bytes, so without the cut
        // "789" would remain. With no lines the position is 0 and the file ends empty.
        site_.WriteFile("cd4.lst", "0123456789");
        const OpenOutcome opened = OpenExistingFile(PathOf("cd4.lst"), FileAccess::Write);
        ASSERT_EQ(opened.error, 0);
        TextOutputFile file(opened.handle);
        EXPECT_EQ(ErrorOf(file, lines, /*close=*/true), 0);
        EXPECT_FALSE(IsOpenHandle(file.handle));
        EXPECT_EQ(site_.ReadFile("cd4.lst"), lines.empty() ? "" : "12\r\n3\r\n");
    }
}

}  // namespace
