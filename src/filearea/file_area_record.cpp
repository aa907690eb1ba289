// The byte rules of the FAREA.DAT record: text fields, 16-bit little-endian
// integers, the flag bits of FlagByte and the blank record.
#include "filearea/file_area_record.h"

#include <algorithm>

namespace {

constexpr std::uint8_t Nul = 0x00;
constexpr std::uint8_t Space = 0x20;

// Spaces and NULs, the bytes that pad a text field at its end.
constexpr std::string_view PadBytes{" \0", 2};

// The byte and mask of flag k: bit k of the flag area, counted upward
// through its bytes from the least significant bit.
std::size_t FlagOffset(int k) { return FlagByteField.offset + static_cast<std::size_t>(k) / 8; }
std::uint8_t FlagMask(int k) { return static_cast<std::uint8_t>(1u << (k % 8)); }
bool IsFlagNumber(int k) { return k >= 0 && k <= 4; }

}  // namespace

Text ReadTextField(const FileAreaRecord& record, FieldSpan field) {
    const auto* first = reinterpret_cast<const char*>(record.bytes.data() + field.offset);
    const std::string_view all(first, field.width);
    return TrimSpacesLeft(TrimSetRight(all, PadBytes));
}

void StoreTextField(FileAreaRecord& record, FieldSpan field, std::string_view text) {
    const std::size_t length = std::min(text.size(), field.width - 1);
    auto* out = record.bytes.data() + field.offset;
    std::copy_n(reinterpret_cast<const std::uint8_t*>(text.data()), length, out);
    out[length] = Nul;
    std::fill(out + length + 1, out + field.width, Space);
}

std::int16_t ReadInt16(const FileAreaRecord& record, FieldSpan field) {
    const std::uint16_t low = record.bytes[field.offset];
    const std::uint16_t high = record.bytes[field.offset + 1];
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(low | (high << 8)));
}

void StoreInt16(FileAreaRecord& record, FieldSpan field, std::int16_t value) {
    const auto bits = static_cast<std::uint16_t>(value);
    record.bytes[field.offset] = static_cast<std::uint8_t>(bits & 0xFF);
    record.bytes[field.offset + 1] = static_cast<std::uint8_t>(bits >> 8);
}

bool ReadFlag(const FileAreaRecord& record, int k) {
    if (!IsFlagNumber(k)) return false;
    return (record.bytes[FlagOffset(k)] & FlagMask(k)) != 0;
}

void StoreFlag(FileAreaRecord& record, int k, bool set) {
    if (!IsFlagNumber(k)) return;
    std::uint8_t& byte = record.bytes[FlagOffset(k)];
    if (set) {
        byte = static_cast<std::uint8_t>(byte | FlagMask(k));
    } else {
        byte = static_cast<std::uint8_t>(byte & ~FlagMask(k));
    }
}

void MakeBlankRecord(FileAreaRecord& record) {
    record.bytes.fill(0);
    for (FieldSpan field : {ShortTextField, Text1Field, Text2Field, Text3Field, Text4Field,
                            Text5Field, LongTextField}) {
        StoreTextField(record, field, {});
    }
    for (std::size_t i = 1; i <= TextListElements; ++i) {
        StoreTextField(record, TextListElement(i), {});
    }
}
