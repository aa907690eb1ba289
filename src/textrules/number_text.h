// Numbers and text: decimal text, the console form of a number, the number
// reader for configuration text, and the rounding to a 16-bit integer.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "textrules/text.h"

// A sign position (space, or "-" for a negative number) and the digits of
// the magnitude without leading zeros: 7 -> " 7", -5 -> "-5".
Text DecimalText(std::int64_t n);

// DecimalText followed by one space: 12 -> " 12 ".
Text ConsoleNumberText(std::int64_t n);

// The number at the start of a text: decimal with sign, point and exponent
// (E, e, D, d), computed in extended precision, or the radix forms that begin
// with "&". Never fails; no number gives 0.
long double ParseNumber(std::string_view text);

// Rounds to the nearest integer, halfway to even. Outside -32768..32767 the
// conversion fails: no value, and the pending arithmetic error 6 is noted.
std::optional<std::int16_t> ToInt16(long double number);
