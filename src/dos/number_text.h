// Numbers and text: decimal digits and text, the console form of a number,
// the number reader for configuration text, and the rounding to a 16-bit
// integer.
#pragma once

#include <charconv>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

#include "dos/text.h"

// n's decimal digits without leading zeros at `out` (room for 20); the end.
inline char* WriteDecimalDigits(std::uint64_t n, char* out) { return std::to_chars(out, out + 20, n).ptr; }

// "-" for a negative n, then the digits of its magnitude, at `out` (room for
// a sign and every digit of its type); the end.
template <std::signed_integral Number>
char* WriteSignedDecimal(Number n, char* out) {
    return std::to_chars(out, out + std::numeric_limits<Number>::digits10 + 2, n).ptr;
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
