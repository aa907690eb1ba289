// Numbers and text: decimal digits and text, the console form of a number,
// the number reader for configuration text, and the rounding to a 16-bit
// integer.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

#include "dos/text.h"

// "00" to "99", two characters each.
inline constexpr std::array<char, 200> DecimalPairs = [] {
    std::array<char, 200> pairs{};
    for (int i = 0; i < 100; ++i) {
        pairs[2 * i] = static_cast<char>('0' + i / 10);
        pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
    return pairs;
}();

// Decimal digits two at a time from DecimalPairs, the count found on the
// way from a few compares. Inline for the numbers below 10^8, as the run
// writes one per record line.

// The two digits of n < 100 at `out`.
inline void WriteTwoDigits(std::uint32_t n, char* out) { std::memcpy(out, &DecimalPairs[2 * n], 2); }

// n / 100 for any n below 43699: fewer instructions than the division.
inline std::uint32_t Hundreds(std::uint32_t n) { return n * 5243 >> 19; }

// The four digits of n < 10000, leading zeros kept, at `out`.
inline void WriteFourDigits(std::uint32_t n, char* out) {
    const std::uint32_t high = Hundreds(n);
    WriteTwoDigits(high, out);
    WriteTwoDigits(n - high * 100, out + 2);
}

// n < 10000 without leading zeros at `out`; the end.
inline char* WriteShortDecimal(std::uint32_t n, char* out) {
    if (n < 100) {
        if (n < 10) {
            *out = static_cast<char>('0' + n);
            return out + 1;
        }
        WriteTwoDigits(n, out);
        return out + 2;
    }
    const std::uint32_t high = Hundreds(n);
    if (high < 10) {
        *out++ = static_cast<char>('0' + high);
    } else {
        WriteTwoDigits(high, out);
        out += 2;
    }
    WriteTwoDigits(n - high * 100, out);
    return out + 2;
}

// WriteDecimalDigits of an n from 10^8 up.
char* WriteLongDecimal(std::uint64_t n, char* out);

// n's decimal digits without leading zeros at `out` (room for 20); the end.
inline char* WriteDecimalDigits(std::uint64_t n, char* out) {
    if (n < 10000) return WriteShortDecimal(static_cast<std::uint32_t>(n), out);
    if (n >= 100000000) return WriteLongDecimal(n, out);
    const auto below = static_cast<std::uint32_t>(n);
    out = WriteShortDecimal(below / 10000, out);
    WriteFourDigits(below % 10000, out);
    return out + 4;
}

// "-" for a negative n, then the digits of its magnitude, at `out` (room for
// 20); the end.
inline char* WriteSignedDecimal(std::int64_t n, char* out) {
    if (n < 0) *out++ = '-';
    const std::uint64_t magnitude = n < 0 ? 0 - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
    return WriteDecimalDigits(magnitude, out);
}

// A sign position (space, or "-" for a negative number) and the digits of
// the magnitude without leading zeros: 7 -> " 7", -5 -> "-5".
Text DecimalText(std::int64_t n);

// DecimalText's characters at `out` (room for 21); the end.
inline char* WriteDecimalText(std::int64_t n, char* out) {
    if (n >= 0) *out++ = ' ';
    return WriteSignedDecimal(n, out);
}

// A number's text held in place, without an allocation: the run shows one
// on every progress line.
struct NumberText {
    char chars[24];
    std::size_t size = 0;
    std::string_view View() const { return std::string_view(chars, size); }
};

// DecimalText followed by one space: 12 -> " 12 ". Inline: a run shows one
// per CD.
inline NumberText ConsoleNumberText(std::int64_t n) {
    NumberText text;
    char* end = WriteDecimalText(n, text.chars);
    *end++ = ' ';
    text.size = static_cast<std::size_t>(end - text.chars);
    return text;
}

// A number of extended precision, held in integers so that it is the same
// on every machine: (negative ? -1 : 1) * significand * 2^exponent. Zero is
// {false, 0, 0}. Any other number has bit 63 of its significand set, except
// below 2^-16382, where the exponent stays at -16445 and the significand has
// fewer bits (the subnormal range of the 80-bit format). Each value thus has
// one form, and equal forms are equal values.
struct ExtendedNumber {
    bool negative = false;
    std::uint64_t significand = 0;
    std::int32_t exponent = 0;
    friend bool operator==(const ExtendedNumber&, const ExtendedNumber&) = default;
};

// The number at the start of a text: decimal with sign, point and exponent
// (E, e, D, d), rounded once to 64 significant bits, half to even, or the
// radix forms that begin with "&". Never fails; no number gives 0. `end`,
// when given, receives where the number's text ends (its suffix included):
// where the text after the number begins.
ExtendedNumber ParseNumber(std::string_view text, std::size_t* end = nullptr);

// Rounds to the nearest integer, halfway to even. Outside -32768..32767 the
// conversion fails: no value, and the pending arithmetic error 6 is noted.
std::optional<std::int16_t> ToInt16(const ExtendedNumber& number);
