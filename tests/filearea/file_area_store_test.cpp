// Tests of the file-area store: opening FAREA.DAT with its creation and
// access fallbacks, whole-record reads and writes, record counts, the
// snapshot of CD numbers, the field accessors and the store's error stops.
#include "filearea/file_area_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/cd_groups.h"
#include "dos/error_stop.h"
#include "dos/file_handles.h"
#include "dos/file_handles_testing.h"
#include "host/names.h"
#include "support/scratch_dir.h"

namespace {

using namespace std::string_literals;

// The module is the part of a code position above 65536: every position from 65536 to 131071
// divides to 1, which is the range ExpectStoreError accepts.
constexpr std::uint32_t StoreModule = 1;

// The RunEnded an operation ends the run with, if it does.
std::optional<RunEnded> EndOf(const std::function<void()>& operation) {
    // Only RunEnded is turned into a result. Any other exception passes through to GoogleTest and
    // fails the test, so it can't be mistaken for an error stop.
    try {
        operation();
    } catch (const RunEnded& end) {
        return end;
    }
    return std::nullopt;
}

// The operation ends the run with `error` at a code position of the store.
void ExpectStoreError(const std::function<void()>& operation, int error) {
    const std::optional<RunEnded> end = EndOf(operation);
    // The assertion leaves this helper before `end` is dereferenced below. The calling test itself
    // goes on, so a loop over cases still runs the remaining ones.
    ASSERT_TRUE(end.has_value()) << "the run did not end";
    EXPECT_EQ(end->errorNumber, error);
    EXPECT_GE(end->codePosition, 65536u);
    EXPECT_EQ(end->codePosition / 65536u, StoreModule);
}

// Built from pointer and size because a record may hold zero bytes anywhere; a string built from
// the pointer alone would stop at the first one.
std::string Bytes(const FileAreaRecord& record) {
    return std::string(reinterpret_cast<const char*>(record.bytes.data()), record.bytes.size());
}

// A record of bytes that no field rule produces, with a given CdNumber.
std::string PatternRecord(std::int16_t cdNumber, unsigned seed = 1) {
    std::string record(RecordLength, '\0');
    for (std::size_t i = 0; i < RecordLength; ++i) {
        // The last + 1 keeps every pattern byte within 1 to 251, so outside CdNumber a zero in the
        // buffer can't come from the pattern. Byte 0 is (0 + 13 + 1) % 251 + 1 = 15 with seed 1
        // and 28 with seed 2, which lets tests tell records apart.
        record[i] = static_cast<char>((i * 7 + seed * 13 + 1) % 251 + 1);
    }
    const auto bits = static_cast<std::uint16_t>(cdNumber);
    // Low byte first: 0x0102 is stored as 02 01. The unsigned copy makes the shift plain for
    // negative numbers too, so -1 becomes FF FF.
    record[CdNumberField.offset] = static_cast<char>(bits & 0xFF);
    record[CdNumberField.offset + 1] = static_cast<char>(bits >> 8);
    return record;
}

class FileAreaStore : public ::testing::Test {
protected:
    // Only the directory is made. FAREA.DAT is left out on purpose of the set-up: a test that
    // needs it writes it, and the test of record numbers of zero or less relies on its absence.
    void SetUp() override {
        scratch.MakeDir("MWORK");
        SetStoreBaseDir(scratch.path());
    }

    std::string DatabasePath() const { return scratch.Path("MWORK/FAREA.DAT"); }
    void WriteDatabase(const std::string& bytes) const { scratch.WriteFile("MWORK/FAREA.DAT", bytes); }
    std::string DatabaseBytes() const { return scratch.ReadFile("MWORK/FAREA.DAT"); }

    // Loads the record buffer with a pattern record through a read.
    void LoadPatternBuffer(std::int16_t cdNumber = 0x0102) const {
        WriteDatabase(PatternRecord(cdNumber));
        OpenReadAndClose(1);
        // The buffer is compared after the store has closed again, so tests that use this helper
        // start from known contents and no open handle.
        ASSERT_EQ(Bytes(RecordBuffer()), PatternRecord(cdNumber));
    }

    ScratchDir scratch;
};

// The path is the base directory with \MWORK\FAREA.DAT appended and nothing tidied: an empty base
// leaves the leading backslash, and a base that ends in one gives two in a row.
TEST_F(FileAreaStore, PathIsBaseDirJoinedWithDatabaseName) {
    SetStoreBaseDir("C:\\SITE");
    EXPECT_EQ(StorePath(), "C:\\SITE\\MWORK\\FAREA.DAT");
    SetStoreBaseDir("");
    EXPECT_EQ(StorePath(), "\\MWORK\\FAREA.DAT");
    SetStoreBaseDir("C:\\SITE\\");
    EXPECT_EQ(StorePath(), "C:\\SITE\\\\MWORK\\FAREA.DAT");
}

TEST_F(FileAreaStore, RecordCountIsWholeRecordsOfTheLength) {
    // Lengths on both sides of a record boundary: 8191 / 4096 rounds down to 1, 8192 gives 2, and
    // 3 * 4096 + 1 = 12289 still gives 3.
    const struct {
        std::size_t length;
        RecordNumber records;
    } cases[] = {{0, 0}, {4095, 0}, {4096, 1}, {8191, 1}, {8192, 2}, {3 * 4096 + 1, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        WriteDatabase(std::string(c.length, 'x'));
        OpenStore();
        EXPECT_EQ(RecordCount(), c.records);
        CloseStore();
    }
}

TEST_F(FileAreaStore, ReadPastTheEndFillsWithZeros) {
    for (std::size_t k : {std::size_t{1}, std::size_t{100}, std::size_t{4095}}) {
        SCOPED_TRACE(k);
        // Seed 7 makes the partial record differ from record 1, so bytes left over from the
        // earlier read can't pass for the tail.
        const std::string trailing = PatternRecord(0, 7).substr(0, k);
        WriteDatabase(PatternRecord(5) + trailing);

        OpenAndRead(1);
        EXPECT_EQ(Bytes(RecordBuffer()), PatternRecord(5));
        EXPECT_EQ(GetCdNumber(), 5);
        // The tail is readable as record 2 but doesn't count: with k = 100 the file has 4196
        // bytes, and 4196 / 4096 is 1.
        EXPECT_EQ(RecordCount(), 1);
        ReadRecord(2);   // over a buffer full of non-zero bytes
        EXPECT_EQ(Bytes(RecordBuffer()), trailing + std::string(RecordLength - k, '\0'));
        // Fills the buffer with non-zero bytes again. After record 2 it is mostly zeros already
        // for a small k, which would hide a read of record 3 that leaves the buffer untouched.
        ReadRecord(1);
        ReadRecord(3);
        EXPECT_EQ(Bytes(RecordBuffer()), std::string(RecordLength, '\0'));
        CloseStore();
    }
}

TEST_F(FileAreaStore, WritePastTheEndLengthensTheFile) {
    const std::string firstTwo = PatternRecord(1) + PatternRecord(2, 3);
    WriteDatabase(firstTwo);
    OpenAndRead(1);
    SetCdNumber(55);
    // Record 5 starts at byte 4 * 4096 = 16384, while the file ends at 8192. The write leaves a
    // gap for records 3 and 4; their bytes are not checked below, only the length and the records
    // around them.
    WriteRecord(5);
    EXPECT_EQ(RecordCount(), 5);
    CloseStore();

    const std::string file = DatabaseBytes();
    ASSERT_EQ(file.size(), 5 * RecordLength);
    EXPECT_EQ(file.substr(0, 2 * RecordLength), firstTwo);
    EXPECT_EQ(file.substr(4 * RecordLength), Bytes(RecordBuffer()));
    // The literal 1272 pins the place of CdNumber in the file independently of CdNumberField, so a
    // moved field is noticed here.
    EXPECT_EQ(static_cast<unsigned char>(file[4 * RecordLength + 1272]), 55);
}

TEST_F(FileAreaStore, CombinedOperationsMoveRecordsAndLeaveTheirState) {
    WriteDatabase(PatternRecord(1) + PatternRecord(2, 2));

    OpenReadAndClose(2);
    EXPECT_FALSE(StoreIsOpen());
    EXPECT_EQ(Bytes(RecordBuffer()), PatternRecord(2, 2));

    // The buffer outlives the close, so a field can be changed between two combined operations and
    // the next write takes it along.
    SetCdNumber(33);
    OpenWriteAndClose(3);
    EXPECT_FALSE(StoreIsOpen());
    // Kept now because the next read replaces the buffer; it is compared with record 3 of the file
    // at the end.
    const std::string written = Bytes(RecordBuffer());

    OpenAndRead(1);
    EXPECT_TRUE(StoreIsOpen());
    EXPECT_EQ(Bytes(RecordBuffer()), PatternRecord(1));
    // The blank record stays in the buffer after it is written. The SetCdNumber(44) below
    // therefore edits a blank record, and record 2 ends up blank except for its CD number.
    BlankAndWrite(4);
    EXPECT_TRUE(StoreIsOpen());
    FileAreaRecord blank;
    MakeBlankRecord(blank);
    EXPECT_EQ(Bytes(RecordBuffer()), Bytes(blank));
    SetCdNumber(44);
    WriteAndClose(2);
    EXPECT_FALSE(StoreIsOpen());

    const std::string file = DatabaseBytes();
    ASSERT_EQ(file.size(), 4 * RecordLength);
    EXPECT_EQ(file.substr(0, RecordLength), PatternRecord(1));
    EXPECT_EQ(file.substr(2 * RecordLength, RecordLength), written);
    EXPECT_EQ(file.substr(3 * RecordLength), Bytes(blank));
    // Clears the 44 still in the buffer, so that the value expected below can only come from the
    // file.
    SetCdNumber(0);
    OpenReadAndClose(2);
    EXPECT_EQ(GetCdNumber(), 44);
    EXPECT_EQ(GetShortText(), "");
}

TEST_F(FileAreaStore, EachSetterChangesOnlyItsOwnBytes) {
    struct Case {
        const char* name;
        std::function<void()> set;
        FieldSpan field;              // ignored when refused
        std::string fieldBytes;       // the field afterwards; empty: nothing changes
        std::function<std::string()> get;
        std::string got;
    };
    // The setters take the text by reference and may shorten it, so the lambda passes its own copy
    // and has to be mutable.
    auto text = [](auto setter, std::string value) {
        return [setter, value]() mutable { setter(value); };
    };
    // Turns numbers into text so that text and number getters share the one `got` column.
    auto number = [](auto getter) { return [getter] { return std::to_string(getter()); }; };
    // The s suffix keeps the zero byte in the string. A text field holds the text, a zero byte and
    // then spaces: 5 + 1 + 35 = 41 bytes for ShortText and 5 + 1 + 75 = 81 for the longer fields.
    // The getters stop at the zero and trim, so " x " is stored as given but read as "x".
    const std::string hello = "hello\0"s;
    // Numbers are expected low byte first: -2 is FE FF, 0x0304 is 04 03 and reads as 772, and 9999
    // (0x270F) is 0F 27.
    const Case cases[] = {
        {"ShortText", text(SetShortText, "hello"), ShortTextField, hello + std::string(35, ' '), GetShortText, "hello"},
        {"Text1", text(SetText1, "hello"), Text1Field, hello + std::string(75, ' '), GetText1, "hello"},
        {"Text2", text(SetText2, "hello"), Text2Field, hello + std::string(75, ' '), GetText2, "hello"},
        {"Text3", text(SetText3, "hello"), Text3Field, hello + std::string(75, ' '), GetText3, "hello"},
        {"Text4", text(SetText4, "hello"), Text4Field, hello + std::string(75, ' '), GetText4, "hello"},
        {"Text5", text(SetText5, "hello"), Text5Field, hello + std::string(75, ' '), GetText5, "hello"},
        {"TextList 1", text([](Text& t) { SetTextList(1, t); }, "hello"), TextListElement(1),
         hello + std::string(75, ' '), [] { return GetTextList(1); }, "hello"},
        {"TextList 7", text([](Text& t) { SetTextList(7, t); }, ""), TextListElement(7),
         "\0"s + std::string(80, ' '), [] { return GetTextList(7); }, ""},
        {"TextList 10", text([](Text& t) { SetTextList(10, t); }, " x "), TextListElement(10),
         " x \0"s + std::string(77, ' '), [] { return GetTextList(10); }, "x"},
        {"Number1", [] { SetNumber1(-2); }, Number1Field, "\xFE\xFF", number(GetNumber1), "-2"},
        {"Number2", [] { SetNumber2(0x0304); }, Number2Field, "\x04\x03", number(GetNumber2), "772"},
        {"OnOff 1", [] { SetOnOff(1); }, OnOffField, "\x01\0"s, number(GetOnOff), "1"},
        {"OnOff 0", [] { SetOnOff(0); }, OnOffField, "\0\0"s, number(GetOnOff), "0"},
        {"CdNumber", [] { SetCdNumber(9999); }, CdNumberField, "\x0F\x27", number(GetCdNumber), "9999"},
        {"OnOff 2 refused", [] { SetOnOff(2); }, {}, "", {}, ""},
        {"OnOff -1 refused", [] { SetOnOff(-1); }, {}, "", {}, ""},
        {"Flag2 5 refused", [] { SetFlag2(5); }, {}, "", {}, ""},
        {"Flag0 -1 refused", [] { SetFlag0(-1); }, {}, "", {}, ""},
        {"TextList 0 stores nothing", text([](Text& t) { SetTextList(0, t); }, "hello"), {}, "", {}, ""},
        {"TextList 11 stores nothing", text([](Text& t) { SetTextList(11, t); }, "hello"), {}, "", {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reloaded for each case, since the setter of the case before has changed the buffer.
        LoadPatternBuffer();
        const std::string before = Bytes(RecordBuffer());
        c.set();
        const std::string after = Bytes(RecordBuffer());
        // A refused value must leave the whole record alone. These cases have an empty `get`, and
        // calling it would throw, so the loop has to move on here.
        if (c.fieldBytes.empty()) {
            EXPECT_EQ(after, before);
            continue;
        }
        // This check and the two after it split the record into the field, what lies before it and
        // what lies after it, so no byte goes unchecked.
        EXPECT_EQ(after.substr(c.field.offset, c.field.width), c.fieldBytes);
        EXPECT_EQ(after.substr(0, c.field.offset), before.substr(0, c.field.offset));
        EXPECT_EQ(after.substr(c.field.End()), before.substr(c.field.End()));
        EXPECT_EQ(c.get(), c.got);
    }
}

TEST_F(FileAreaStore, EachFlagSetterChangesOnlyItsOwnBit) {
    using Setter = void (*)(std::int16_t);
    using Getter = std::int16_t (*)();
    const Setter setters[] = {SetFlag0, SetFlag1, SetFlag2, SetFlag3, SetFlag4};
    const Getter getters[] = {GetFlag0, GetFlag1, GetFlag2, GetFlag3, GetFlag4};
    // The three start values show each flag bit both clear and set, among neighbours that differ.
    // From A5 (1010 0101), setting flag 1 gives A7 and clearing flag 0 gives A4; bits 5 to 7 must
    // stay as they were.
    for (std::uint8_t start : {std::uint8_t{0x00}, std::uint8_t{0xFF}, std::uint8_t{0xA5}}) {
        std::string pattern = PatternRecord(1);
        pattern[FlagByteField.offset] = static_cast<char>(start);
        WriteDatabase(pattern);
        for (int k = 0; k <= 4; ++k) {
            for (std::int16_t value : {0, 1}) {
                SCOPED_TRACE(testing::Message() << "start " << int(start) << " flag " << k << " to " << value);
                // Only the buffer is changed by the setters, so reading the file again brings back
                // the start value for each flag and value.
                OpenReadAndClose(1);
                EXPECT_EQ(getters[k](), (start >> k) & 1);
                setters[k](value);
                const std::uint8_t mask = static_cast<std::uint8_t>(1u << k);
                std::string expected = pattern;
                expected[FlagByteField.offset] =
                    static_cast<char>(value == 1 ? (start | mask) : (start & ~mask));
                EXPECT_EQ(Bytes(RecordBuffer()), expected);
                EXPECT_EQ(getters[k](), value);
            }
        }
    }
}

TEST_F(FileAreaStore, TextSettersCutTheCallersText) {
    struct Case {
        const char* name;
        std::function<void(Text&)> set;
        std::function<Text()> get;
        std::size_t length;
        std::size_t kept;
    };
    const Case cases[] = {
        {"ShortText 45", SetShortText, GetShortText, 45, 40},
        {"ShortText 40", SetShortText, GetShortText, 40, 40},
        {"Text1 81", SetText1, GetText1, 81, 80},
        {"Text5 80", SetText5, GetText5, 80, 80},
        {"TextList 3 90", [](Text& t) { SetTextList(3, t); }, [] { return GetTextList(3); }, 90, 80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text;
        // Varied letters without spaces: trimming can't hide a lost character, and a cut at the
        // wrong end shows. Of 45 letters the first 40 stay, ending in 'n'.
        for (std::size_t i = 0; i < c.length; ++i) text += static_cast<char>('a' + i % 26);
        const std::string original = text;
        c.set(text);
        EXPECT_EQ(text, original.substr(0, c.kept));
        EXPECT_EQ(c.get(), original.substr(0, c.kept));
    }

    LoadPatternBuffer();
    const std::string before = Bytes(RecordBuffer());
    // An index outside 1 to 10 stores nothing and reads as empty text, yet the caller's text is
    // still cut from 90 to 80 characters.
    for (int index : {0, 11, -1}) {
        SCOPED_TRACE(index);
        std::string text(90, 'z');
        SetTextList(index, text);
        EXPECT_EQ(text, std::string(80, 'z'));
        EXPECT_EQ(Bytes(RecordBuffer()), before);
        EXPECT_EQ(GetTextList(index), "");
    }
}

TEST_F(FileAreaStore, RecordNumbersOfZeroOrLessDoNothing) {
    SetCdNumber(7);
    const std::string buffer = Bytes(RecordBuffer());
    // The smallest number is included because subtracting 1 from it overflows; the operations have
    // to turn it away before working out a position.
    for (RecordNumber n : {0, -5, std::numeric_limits<RecordNumber>::min()}) {
        SCOPED_TRACE(n);
        // Closed: nothing opens (the missing file is not created), nothing
        // fails although the store is closed.
        OpenAndRead(n);
        OpenReadAndClose(n);
        OpenWriteAndClose(n);
        ReadRecord(n);
        WriteRecord(n);
        WriteAndClose(n);
        BlankAndWrite(n);
        EXPECT_FALSE(StoreIsOpen());
        EXPECT_FALSE(scratch.Exists("MWORK/FAREA.DAT"));
        EXPECT_EQ(Bytes(RecordBuffer()), buffer);
    }

    WriteDatabase(PatternRecord(3));
    OpenStore();
    for (RecordNumber n : {0, -5}) {
        SCOPED_TRACE(n);
        ReadRecord(n);
        WriteRecord(n);
        WriteAndClose(n);
        // WriteAndClose with such a number skips the close as well as the write, so the store is
        // still open here.
        EXPECT_TRUE(StoreIsOpen());
        BlankAndWrite(n);
        OpenAndRead(n);
        OpenReadAndClose(n);
        EXPECT_TRUE(StoreIsOpen());
        // The open above took handle 1; a second open would show up as handle 2.
        EXPECT_FALSE(IsOpenHandle(2));   // no second open
        EXPECT_EQ(Bytes(RecordBuffer()), buffer);
    }
    EXPECT_EQ(RecordCount(), 1);
    CloseStore();
    EXPECT_EQ(DatabaseBytes(), PatternRecord(3));
}

TEST_F(FileAreaStore, RecordOperationsOnAClosedStoreEndWithBadFileNumber) {
    WriteDatabase(PatternRecord(3));
    const struct {
        const char* name;
        std::function<void()> operation;
    } cases[] = {
        {"ReadRecord", [] { ReadRecord(1); }},
        {"WriteRecord", [] { WriteRecord(1); }},
        {"WriteAndClose", [] { WriteAndClose(1); }},
        {"BlankAndWrite", [] { BlankAndWrite(1); }},
        {"RecordCount", [] { RecordCount(); }},
        {"after CloseStore", [] { OpenStore(); CloseStore(); ReadRecord(1); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StoreOfRun store;   // each case with a store of its own
        // Comes after the StoreOfRun so that the base directory is set in the store the operation
        // uses.
        SetStoreBaseDir(scratch.path());
        ExpectStoreError(c.operation, 52);
    }
    EXPECT_EQ(DatabaseBytes(), PatternRecord(3));
}

TEST_F(FileAreaStore, CloseGivesTheHandleBackOnceAndASecondOpenForgetsTheFirst) {
    WriteDatabase(PatternRecord(3));
    OpenStore();
    EXPECT_TRUE(IsOpenHandle(1));
    CloseStore();
    EXPECT_FALSE(IsOpenHandle(1));
    EXPECT_FALSE(StoreIsOpen());
    // A second close does nothing: it neither ends the run nor changes the closed state.
    CloseStore();
    EXPECT_FALSE(StoreIsOpen());

    OpenStore();
    // Handle 1 is free again and is reused by the first open, so this one gets handle 2. The store
    // remembers only the latest, and its close gives back 2 and leaves 1 in use.
    OpenStore();
    EXPECT_TRUE(IsOpenHandle(1));
    EXPECT_TRUE(IsOpenHandle(2));
    CloseStore();
    EXPECT_TRUE(IsOpenHandle(1));   // forgotten, still in use
    EXPECT_FALSE(IsOpenHandle(2));
    // Closed by number, since the store no longer knows this handle and could not give it back.
    CloseFile(1);
}

TEST_F(FileAreaStore, MissingDatabaseIsCreatedEmpty) {
    // Leaves CD number 9 and non-zero bytes in the buffer, so the zeros expected below must come
    // from the read.
    LoadPatternBuffer(9);
    ASSERT_TRUE(std::filesystem::remove(DatabasePath()));
    HostNamesOfRun afresh;

    OpenAndRead(1);
    EXPECT_TRUE(StoreIsOpen());
    EXPECT_EQ(Bytes(RecordBuffer()), std::string(RecordLength, '\0'));
    EXPECT_EQ(GetCdNumber(), 0);
    EXPECT_EQ(RecordCount(), 0);
    CloseStore();
    // Opening made the file, but reading record 1 of an empty file supplied zeros without writing
    // them: the length is still 0.
    EXPECT_EQ(DatabaseBytes(), "");
}

TEST_F(FileAreaStore, NamesAreFoundWhateverTheirCase) {
    // A directory of its own, because the fixture's already holds MWORK in capitals. The store
    // asks for MWORK\FAREA.DAT and must find mWork/farea.dat.
    ScratchDir other;
    other.MakeDir("mWork");
    other.WriteFile("mWork/farea.dat", PatternRecord(12));
    SetStoreBaseDir(other.path());
    OpenReadAndClose(1);
    EXPECT_EQ(GetCdNumber(), 12);
}

TEST_F(FileAreaStore, OpenFailuresEndTheRunAtAStorePosition) {
    ScratchDir other;
    other.MakeDir("dir/MWORK/FAREA.DAT");   // a directory where the file should be
    // Creation covers a missing file, not a missing directory, so a base without MWORK ends with
    // 76. The longest possible text as base leaves no room for the file name, and the join itself
    // fails with 15.
    const struct {
        const char* name;
        std::string baseDir;
        int error;
    } cases[] = {
        {"missing MWORK", scratch.Path("NOWHERE"), 76},
        {"wildcard", scratch.path() + "*", 64},
        {"directory in the file's place", other.Path("dir"), 75},
        {"too long to join", std::string(MaxTextLength, 'a'), 15},
    };
    const struct {
        const char* name;
        std::function<void()> operation;
    } operations[] = {
        {"OpenAndRead", [] { OpenAndRead(1); }},
        {"OpenStore", [] { OpenStore(); }},
        {"ReadCdNumberSnapshot", [] { ReadCdNumberSnapshot(); }},
    };
    for (const auto& c : cases) {
        for (const auto& op : operations) {
            SCOPED_TRACE(testing::Message() << c.name << ", " << op.name);
            // A new store for each pair of case and operation, so nothing a failed open left
            // behind reaches the next one.
            StoreOfRun store;
            SetStoreBaseDir(c.baseDir);
            ExpectStoreError(op.operation, c.error);
        }
    }
}

TEST_F(FileAreaStore, GetCdNumberAfterCloseKeepsTheLastRead) {
    WriteDatabase(PatternRecord(4) + PatternRecord(8, 2));
    OpenAndRead(2);
    CloseStore();
    EXPECT_EQ(GetCdNumber(), 8);
    EXPECT_EQ(Bytes(RecordBuffer()), PatternRecord(8, 2));
}

// The snapshot reads every whole record's CdNumber and the file's length,
// leaves the record buffer as it was, and never makes a missing file.
TEST_F(FileAreaStore, SnapshotReadsEveryWholeRecordsCdNumberAndCreatesNothing) {
    // CD number 77 is in none of the records written next, so the buffer check below would notice
    // a snapshot that reads through the record buffer.
    LoadPatternBuffer(77);
    const std::string bytes = PatternRecord(3) + PatternRecord(-1, 2) + PatternRecord(9999, 3) + "tail";
    WriteDatabase(bytes);
    const std::string buffer = Bytes(RecordBuffer());

    const CdNumberSnapshot snapshot = ReadCdNumberSnapshot();
    EXPECT_EQ(snapshot.cdNumbers, (std::vector<std::int16_t>{3, -1, 9999}));
    // The length counts the tail too: 3 * 4096 + 4 = 12292 bytes, although only three CD numbers
    // are listed.
    EXPECT_EQ(snapshot.length, static_cast<std::int64_t>(bytes.size()));
    EXPECT_FALSE(StoreIsOpen());
    EXPECT_FALSE(IsOpenHandle(1));
    EXPECT_EQ(Bytes(RecordBuffer()), buffer);

    ASSERT_TRUE(std::filesystem::remove(DatabasePath()));
    HostNamesOfRun afresh;
    // Here a missing file ends the run with 53, where OpenAndRead would create it.
    ExpectStoreError([] { ReadCdNumberSnapshot(); }, 53);
    EXPECT_FALSE(StoreIsOpen());
    EXPECT_FALSE(std::filesystem::exists(DatabasePath()));
}

// FAREA.DAT shrinks between the count and the read: 130 records of CD 1,
// and the file "ends" after the first read of 64 records, by the read
// fault of the handle table. The records past the cut are zero, not the
// CD numbers of the chunk read before, so only records 1 to 64 are listed.
TEST_F(FileAreaStore, SnapshotOfAFileThatEndsDuringTheReadIsZeroFilled) {
    std::string bytes;
    for (int i = 0; i < 130; ++i) bytes += PatternRecord(1, static_cast<unsigned>(i));
    WriteDatabase(bytes);

    // One read goes through and the next finds the end of the file. The setting lives in the
    // handle table, outside the store, so -1 must switch it off again before other reads.
    SetReadEndFault(1);
    const std::vector<std::int16_t> snapshot = ReadCdNumberSnapshot().cdNumbers;
    SetReadEndFault(-1);

    // The 130 records take reads of 64, 64 and 2. Stale bytes from the first read would show as 1
    // in records 65 to 128, where 0 is expected.
    std::vector<std::int16_t> expected(130, 0);
    std::fill(expected.begin(), expected.begin() + 64, 1);
    EXPECT_EQ(snapshot, expected);
    // Record numbers start at 1, so the first 64 places of the snapshot must be listed as records
    // 1 to 64.
    std::vector<std::int32_t> listed(64);
    std::iota(listed.begin(), listed.end(), 1);
    const CdGroups groups = GroupByCd(snapshot, 1);
    EXPECT_EQ(std::vector<std::int32_t>(groups.RecordsOf(1).begin(), groups.RecordsOf(1).end()), listed);
}

TEST_F(FileAreaStore, SparseDatabaseBeyond65536Records) {
    constexpr RecordNumber Records = 70000;
    const struct {
        RecordNumber record;
        // The marks sit where a count could go wrong: 64 and 65 at the edge of a snapshot read,
        // 32767 and 32768 at the signed 16-bit limit, 65536 and 65537 beyond the unsigned one, and
        // the last record with a negative CD number.
        std::int16_t cd;
    } marks[] = {{1, 1}, {64, 2}, {65, 3}, {32767, 4}, {32768, 5}, {65536, 6}, {65537, 7}, {Records, -9}};
    {
        WriteDatabase("");
        // Lengthening the empty file to 70000 * 4096 = 286720000 bytes fills it with zeros without
        // writing them out here, so unmarked records have CD number 0.
        std::filesystem::resize_file(DatabasePath(), std::uintmax_t{Records} * 4096);
        std::fstream file(DatabasePath(), std::ios::in | std::ios::out | std::ios::binary);
        for (const auto& m : marks) {
            const auto bits = static_cast<std::uint16_t>(m.cd);
            const char cd[2] = {static_cast<char>(bits & 0xFF), static_cast<char>(bits >> 8)};
            // The offset is computed in streamoff, from a record number that starts at 1: record
            // 65 has its CdNumber at 64 * 4096 + 1272 = 263416.
            file.seekp(std::streamoff{m.record - 1} * 4096 + 1272);
            file.write(cd, 2);
        }
        ASSERT_TRUE(file.good());
    }

    OpenStore();
    EXPECT_EQ(RecordCount(), Records);
    CloseStore();
    for (const auto& m : marks) {
        SCOPED_TRACE(m.record);
        OpenAndRead(m.record);
        EXPECT_EQ(GetCdNumber(), m.cd);
        CloseStore();
    }
    // Record 70001 would start exactly at the end of the file, so the read gets no bytes and the
    // whole buffer must be zeros.
    OpenReadAndClose(Records + 1);
    EXPECT_EQ(Bytes(RecordBuffer()), std::string(RecordLength, '\0'));

    std::vector<std::int16_t> expected(Records, 0);
    for (const auto& m : marks) expected[static_cast<std::size_t>(m.record - 1)] = m.cd;
    EXPECT_EQ(ReadCdNumberSnapshot().cdNumbers, expected);
}

}  // namespace
