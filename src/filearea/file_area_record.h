// The 4096-byte record of FAREA.DAT: where each field lies, how text,
// 16-bit integers and flag bits are stored, and the blank record. Fields are
// read and written byte by byte, so the layout never depends on the host's
// alignment or byte order.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "dos/text.h"

constexpr std::size_t RecordLength = 4096;

struct FieldSpan {
    std::size_t offset;
    std::size_t width;
    constexpr std::size_t End() const { return offset + width; }
};

constexpr FieldSpan ShortTextField{0, 41};
constexpr FieldSpan Text1Field{41, 81};
constexpr FieldSpan Text2Field{122, 81};
constexpr FieldSpan Text3Field{203, 81};
constexpr FieldSpan Text4Field{284, 81};
constexpr FieldSpan Text5Field{365, 81};
constexpr FieldSpan TextListField{446, 810};      // ten elements of 81 bytes
constexpr std::size_t TextListElements = 10;
constexpr std::size_t TextListElementWidth = 81;
constexpr FieldSpan Number1Field{1256, 2};
constexpr FieldSpan Number2Field{1258, 2};
constexpr FieldSpan OnOffField{1260, 2};
constexpr FieldSpan FlagByteField{1262, 1};
constexpr FieldSpan BytesField{1263, 9};          // Byte1 to Byte9
constexpr FieldSpan CdNumberField{1272, 2};
constexpr FieldSpan LongTextField{1274, 2822};

// Element i (1 to 10) of TextList.
constexpr FieldSpan TextListElement(std::size_t i) {
    return {TextListField.offset + (i - 1) * TextListElementWidth, TextListElementWidth};
}

// The fields lie back to back from offset 0 to the end of the record.
static_assert(ShortTextField.End() == Text1Field.offset);
static_assert(Text1Field.End() == Text2Field.offset);
static_assert(Text2Field.End() == Text3Field.offset);
static_assert(Text3Field.End() == Text4Field.offset);
static_assert(Text4Field.End() == Text5Field.offset);
static_assert(Text5Field.End() == TextListField.offset);
static_assert(TextListElements * TextListElementWidth == TextListField.width);
static_assert(TextListElement(10).End() == Number1Field.offset);
static_assert(Number1Field.End() == Number2Field.offset);
static_assert(Number2Field.End() == OnOffField.offset);
static_assert(OnOffField.End() == FlagByteField.offset);
static_assert(FlagByteField.End() == BytesField.offset);
static_assert(BytesField.End() == CdNumberField.offset);
static_assert(CdNumberField.End() == LongTextField.offset);
static_assert(LongTextField.End() == RecordLength);

struct FileAreaRecord {
    std::array<std::uint8_t, RecordLength> bytes{};
};

// The read rule: all bytes of the field, trailing spaces and NULs removed,
// then leading spaces. The read does not stop at a NUL.
Text ReadTextField(const FileAreaRecord& record, FieldSpan field);

// The store rule: the text (at most width - 1 bytes; longer is cut), one
// NUL, spaces to the end of the field.
void StoreTextField(FileAreaRecord& record, FieldSpan field, std::string_view text);

// 16-bit signed, least significant byte first.
std::int16_t ReadInt16(const FileAreaRecord& record, FieldSpan field);
void StoreInt16(FileAreaRecord& record, FieldSpan field, std::int16_t value);

// Flag k (0 to 4) is bit k of FlagByte.
bool ReadFlag(const FileAreaRecord& record, int k);
void StoreFlag(FileAreaRecord& record, int k, bool set);

// Every text field empty (NUL then spaces), every number, flag and byte 0.
void MakeBlankRecord(FileAreaRecord& record);
