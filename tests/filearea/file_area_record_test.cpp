// Tests of the FAREA.DAT record layout: the blank record, the text store and
// read rules, the little-endian integers and the flag bits.
#include "filearea/file_area_record.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

// Checks how one record is laid out in its 4096 bytes, and how texts, 16-bit numbers and flag bits
// are stored in it and read back. The cases store a value and look at the raw bytes, or lay down
// raw bytes and read them, so a mistake made alike in storing and reading still shows. Store cases
// start from a record full of 0xAA, which none of the expected bytes equals, so a byte left
// unwritten and a byte written outside the field both come to light. Each case builds its own
// record and shares no state with the others.
constexpr std::uint8_t Filler = 0xAA;

FileAreaRecord FilledRecord(std::uint8_t value) {
    FileAreaRecord record;
    record.bytes.fill(value);
    return record;
}

std::string FieldBytes(const FileAreaRecord& record, FieldSpan field) {
    // The width is passed along with the pointer, so a NUL inside the field does not end the
    // string and the padding after the text can be compared too.
    return std::string(reinterpret_cast<const char*>(record.bytes.data() + field.offset), field.width);
}

void PutBytes(FileAreaRecord& record, FieldSpan field, const std::string& bytes) {
    // A longer string would run on into the next field and a shorter one would leave filler at the
    // end. A failed ASSERT leaves this helper alone; the calling test goes on.
    ASSERT_EQ(bytes.size(), field.width);
    std::copy(bytes.begin(), bytes.end(), record.bytes.begin() + static_cast<std::ptrdiff_t>(field.offset));
}

// Every byte outside the field still holds the filler.
void ExpectOnlyFieldChanged(const FileAreaRecord& record, FieldSpan field) {
    for (std::size_t i = 0; i < RecordLength; ++i) {
        // The field is a half-open range: ShortText, at offset 0 and 41 bytes wide, skips bytes 0
        // to 40, and checking starts at 41.
        if (i >= field.offset && i < field.End()) continue;
        ASSERT_EQ(record.bytes[i], Filler) << "byte " << i;
    }
}

TEST(FileAreaRecord, BlankRecordByteByByte) {
    std::array<std::uint8_t, RecordLength> expected{};
    expected.fill(0x20);
    // A blank text is a NUL followed by spaces, so just its first byte departs from the 0x20 fill.
    expected[0] = 0x00;                                         // ShortText
    // Fifteen texts of 81 bytes follow the 41 of ShortText: 41, 122, 203 and so on to 41 + 14 * 81
    // = 1175. The offsets are plain numbers, not the field constants, so a shifted constant cannot
    // shift the expectation with it.
    for (std::size_t start = 41; start <= 1175; start += 81) {  // Text1..5, TextList 1..10
        expected[start] = 0x00;
    }
    // The last of those texts ends at 1175 + 81 = 1256. These bytes must be zero, not spaces: two
    // spaces read as an integer would be 0x2020, or 8224.
    for (std::size_t i = 1256; i <= 1273; ++i) expected[i] = 0x00;   // numbers, flags, bytes
    expected[1274] = 0x00;                                      // LongText

    FileAreaRecord record = FilledRecord(Filler);
    MakeBlankRecord(record);
    for (std::size_t i = 0; i < RecordLength; ++i) {
        ASSERT_EQ(record.bytes[i], expected[i]) << "byte " << i;
    }
}

TEST(FileAreaRecord, StoreRuleWritesTextNulThenSpaces) {
    const std::string forty(40, 'S');
    const std::string eighty(80, 'E');
    struct Case {
        const char* name;
        FieldSpan field;
        std::string text;
        std::string bytes;   // the whole field afterwards
        std::string readBack;
    };
    // A text keeps at most width - 1 bytes, to leave room for the NUL: 45 characters in the 41
    // bytes of ShortText become 40 and a NUL, with no spaces after. Outer spaces are stored as
    // given and go when read: "  mid  " takes 7 bytes, the NUL and 73 spaces make up 81, and "mid"
    // comes back.
    const Case cases[] = {
        {"empty", ShortTextField, "", "\0"s + std::string(40, ' '), ""},
        {"short", Text2Field, "abc", "abc\0"s + std::string(77, ' '), "abc"},
        {"40 chars fill ShortText", ShortTextField, forty, forty + "\0"s, forty},
        {"80 chars fill Text3", Text3Field, eighty, eighty + "\0"s, eighty},
        {"80 chars fill TextList 10", TextListElement(10), eighty, eighty + "\0"s, eighty},
        {"longer is cut", ShortTextField, forty + "12345", forty + "\0"s, forty},
        {"leading and trailing spaces", Text1Field, "  mid  ",
         "  mid  \0"s + std::string(73, ' '), "mid"},
        {"only spaces", Text5Field, "    ", "    \0"s + std::string(76, ' '), ""},
        {"embedded NUL", Text4Field, "AB\0CD"s, "AB\0CD\0"s + std::string(75, ' '), "AB\0CD"s},
        {"DOS code page bytes", LongTextField, "\xB0\xDB\x81", "\xB0\xDB\x81\0"s + std::string(2818, ' '),
         "\xB0\xDB\x81"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FileAreaRecord record = FilledRecord(Filler);
        StoreTextField(record, c.field, c.text);
        EXPECT_EQ(FieldBytes(record, c.field), c.bytes);
        ExpectOnlyFieldChanged(record, c.field);
        EXPECT_EQ(ReadTextField(record, c.field), c.readBack);
    }
}

TEST(FileAreaRecord, ReadRuleTrimsEndsAndKeepsInnerNuls) {
    struct Case {
        const char* name;
        std::string fieldBytes;   // all 41 bytes of ShortText
        std::string expected;
    };
    // Reading drops spaces and NULs from the end but just spaces from the front, so "  \0AB"
    // becomes "\0AB" and its NUL stays. A NUL is not needed at all: 41 bytes of text come back
    // whole, one more than a store can put there.
    const Case cases[] = {
        {"stops not at the first NUL", "AB\0CD\0"s + std::string(35, ' '), "AB\0CD"s},
        {"only spaces", std::string(41, ' '), ""},
        {"only NULs", std::string(41, '\0'), ""},
        {"spaces and NULs mixed", " \0 \0\0  "s + std::string(34, '\0'), ""},
        {"no NUL at all", "  abc" + std::string(36, ' '), "abc"},
        {"all 41 bytes are text", std::string(41, 'x'), std::string(41, 'x')},
        {"leading NULs stay", "\0\0AB"s + std::string(37, ' '), "\0\0AB"s},
        {"leading spaces go, then a NUL stays", "  \0AB"s + std::string(36, '\0'), "\0AB"s},
        {"inner spaces stay", "a  b\0"s + std::string(36, ' '), "a  b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FileAreaRecord record = FilledRecord(Filler);
        PutBytes(record, ShortTextField, c.fieldBytes);
        EXPECT_EQ(ReadTextField(record, ShortTextField), c.expected);
    }
}

TEST(FileAreaRecord, Int16IsLittleEndianSigned) {
    struct Case {
        FieldSpan field;
        std::int16_t value;
        std::uint8_t low, high;
    };
    // The values have unequal bytes or sit at the ends of the range, so swapped bytes or a lost
    // sign show: 9999 is 0x270F, stored as 0F 27, and -32768 is 0x8000, stored as 00 80.
    const Case cases[] = {
        {CdNumberField, 1, 0x01, 0x00},
        {CdNumberField, 9999, 0x0F, 0x27},
        {Number1Field, -1, 0xFF, 0xFF},
        {Number2Field, -32768, 0x00, 0x80},
        {OnOffField, 32767, 0xFF, 0x7F},
        {Number1Field, 0x1234, 0x34, 0x12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        FileAreaRecord record = FilledRecord(Filler);
        StoreInt16(record, c.field, c.value);
        EXPECT_EQ(record.bytes[c.field.offset], c.low);
        EXPECT_EQ(record.bytes[c.field.offset + 1], c.high);
        ExpectOnlyFieldChanged(record, c.field);
        EXPECT_EQ(ReadInt16(record, c.field), c.value);
    }
}

TEST(FileAreaRecord, FlagsAreBitsOfFlagByte) {
    struct Case {
        int k;
        std::uint8_t before;
        bool set;
        std::uint8_t after;
    };
    // Setting and clearing must be idempotent and leave the other bits alone: flag 3 on 0xE0 gives
    // 0xE8, while setting flag 2 on 0x04 and clearing flag 1 on 0xE0 change nothing, which a
    // toggle would.
    const Case cases[] = {
        {3, 0xE0, true, 0xE8},  {0, 0xFF, false, 0xFE}, {0, 0x00, true, 0x01},
        {1, 0x00, true, 0x02},  {2, 0x00, true, 0x04},  {4, 0x00, true, 0x10},
        {4, 0xFF, false, 0xEF}, {2, 0x04, true, 0x04},  {1, 0xE0, false, 0xE0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "flag " << c.k << " on " << int(c.before));
        FileAreaRecord record = FilledRecord(Filler);
        record.bytes[FlagByteField.offset] = c.before;
        EXPECT_EQ(ReadFlag(record, c.k), (c.before >> c.k & 1) != 0);
        StoreFlag(record, c.k, c.set);
        EXPECT_EQ(record.bytes[FlagByteField.offset], c.after);
        ExpectOnlyFieldChanged(record, FlagByteField);
        EXPECT_EQ(ReadFlag(record, c.k), c.set);
    }
}

TEST(FileAreaRecord, ZeroRecordReadsLikeBlankRecord) {
    const FileAreaRecord blank = [] {
        FileAreaRecord record;
        MakeBlankRecord(record);
        return record;
    }();
    // A const object without an initializer compiles because the type initializes its own bytes;
    // the test leans on that start value being zero.
    const FileAreaRecord zero;   // 4096 zero bytes

    std::vector<FieldSpan> texts = {ShortTextField, Text1Field, Text2Field, Text3Field,
                                    Text4Field,     Text5Field, LongTextField};
    for (std::size_t i = 1; i <= TextListElements; ++i) texts.push_back(TextListElement(i));
    // The two records differ in their bytes, spaces against zeros, yet must read the same, since
    // reading past the end of the database yields zeros where a blanked record has padding.
    for (const FileAreaRecord* record : {&blank, &zero}) {
        SCOPED_TRACE(record == &blank ? "blank" : "zero");
        for (FieldSpan field : texts) {
            EXPECT_EQ(ReadTextField(*record, field), "") << "field at " << field.offset;
        }
        for (FieldSpan field : {Number1Field, Number2Field, OnOffField, CdNumberField}) {
            EXPECT_EQ(ReadInt16(*record, field), 0) << "field at " << field.offset;
        }
        for (int k = 0; k <= 4; ++k) EXPECT_FALSE(ReadFlag(*record, k)) << "flag " << k;
    }
}

}  // namespace
