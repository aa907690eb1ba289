// Numbers and text: decimal text of an integer, the number reader for
// configuration text (decimal and "&" radix forms) in extended precision,
// and the rounding of a number to a 16-bit integer.
#include "textrules/number_text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>

#include "system/error_numbers.h"
#include "system/error_stop.h"

static_assert(std::numeric_limits<long double>::digits == 64,
              "numbers are read in x86 extended precision");

Text DecimalText(std::int64_t n) {
    // The magnitude as unsigned, so that the most negative value has one too.
    std::uint64_t magnitude = n < 0 ? 0 - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
    char digits[24];
    digits[0] = n < 0 ? '-' : ' ';
    char* end = std::to_chars(digits + 1, digits + sizeof digits, magnitude).ptr;
    return Text(digits, end);
}

Text ConsoleNumberText(std::int64_t n) { return DecimalText(n) + ' '; }

namespace {

constexpr int KeptDigits = 18;          // significant digits taken exactly
constexpr int ExponentLimit = 9999;     // larger exponents count as this
constexpr int HighestOrder = 4931;      // 10^4932 and more is the upper limit
constexpr int LowestOrder = -4933;      // below 10^-4933 is 0

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// 10^k for 0 <= k <= 27, each exact in extended precision (5^27 < 2^64).
constexpr int ExactPowers = 27;
constexpr auto PowersOfTen = [] {
    std::array<long double, ExactPowers + 1> powers{};
    long double p = 1;
    for (long double& power : powers) {
        power = p;
        p *= 10;
    }
    return powers;
}();

// mantissa * 10^exponent. Inside the exact powers one rounding; beyond them
// 10^e is taken apart into 5^e and 2^e, so that no intermediate result leaves
// the range (5^4950 is about 10^3459) and the binary scaling rounds once.
long double ScaleByPowerOfTen(std::uint64_t mantissa, std::int64_t exponent) {
    long double value = static_cast<long double>(mantissa);
    if (exponent >= 0 && exponent <= ExactPowers) return value * PowersOfTen[exponent];
    if (exponent < 0 && -exponent <= ExactPowers) return value / PowersOfTen[-exponent];
    long double fives = std::pow(5.0L, static_cast<long double>(exponent < 0 ? -exponent : exponent));
    value = exponent < 0 ? value / fives : value * fives;
    return std::ldexp(value, static_cast<int>(exponent));
}

long double ParseDecimal(std::string_view text, std::size_t i) {
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }

    // The mantissa: value = kept * 10^scale, kept holding the first 18
    // significant digits.
    std::uint64_t kept = 0;
    int keptCount = 0;
    std::int64_t scale = 0;
    bool anyDigit = false;
    bool afterPoint = false;
    for (; i < text.size(); ++i) {
        char c = text[i];
        if (c == '.' && !afterPoint) {
            afterPoint = true;
            continue;
        }
        if (!IsDigit(c)) break;
        anyDigit = true;
        if (keptCount == 0 && c == '0') {
            if (afterPoint) --scale;           // a leading zero only shifts
        } else if (keptCount < KeptDigits) {
            kept = kept * 10 + static_cast<std::uint64_t>(c - '0');
            ++keptCount;
            if (afterPoint) --scale;
        } else if (!afterPoint) {
            ++scale;                           // dropped, but counts for size
        }
    }
    if (!anyDigit || kept == 0) return 0;

    std::int64_t exponent = 0;
    if (i < text.size() && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
        ++i;
        bool exponentNegative = false;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
            exponentNegative = text[i] == '-';
            ++i;
        }
        for (; i < text.size() && IsDigit(text[i]); ++i)
            exponent = std::min<std::int64_t>(exponent * 10 + (text[i] - '0'), ExponentLimit);
        if (exponentNegative) exponent = -exponent;
    }

    // The power of ten of the leading digit decides the limits.
    std::int64_t power = scale + exponent;
    std::int64_t order = keptCount - 1 + power;
    long double magnitude;
    if (order > HighestOrder)
        magnitude = std::ldexp(1.0L, 127);
    else if (order < LowestOrder)
        magnitude = 0;
    else
        magnitude = ScaleByPowerOfTen(kept, power);
    return negative ? -magnitude : magnitude;
}

int DigitValue(char c) {
    if (IsDigit(c)) return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return 99;
}

// The radix form; i is just past the "&".
long double ParseRadix(std::string_view text, std::size_t i) {
    unsigned base = 8;
    if (i < text.size()) {
        switch (text[i]) {
            case 'H': case 'h': base = 16; ++i; break;
            case 'O': case 'o': case 'Q': case 'q': ++i; break;
            case 'B': case 'b': base = 2; ++i; break;
            default: break;   // base 8, and the byte is the first digit
        }
    }

    std::uint64_t value = 0;
    bool tooBig = false;
    bool anyDigit = false;
    char firstDigit = 0;
    for (; i < text.size(); ++i) {
        int digit = DigitValue(text[i]);
        if (digit >= static_cast<int>(base)) break;
        if (!anyDigit) firstDigit = text[i];
        anyDigit = true;
        if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / base) tooBig = true;
        value = value * base + static_cast<unsigned>(digit);
    }
    if (!anyDigit || tooBig) return 0;

    enum class Suffix { None, Percent, Ampersand, DoubleAmpersand, Question };
    Suffix suffix = Suffix::None;
    if (i < text.size()) {
        if (text[i] == '%') suffix = Suffix::Percent;
        else if (text[i] == '?') suffix = Suffix::Question;
        else if (text[i] == '&')
            suffix = i + 1 < text.size() && text[i + 1] == '&' ? Suffix::DoubleAmpersand : Suffix::Ampersand;
    }

    if (suffix == Suffix::Question) {
        if (value >> 63 != 0) return 0;
        return static_cast<long double>(value);
    }
    std::int64_t signedValue = static_cast<std::int64_t>(value);
    if (firstDigit != '0') {
        if (value >= 0x8000 && value <= 0xFFFF && suffix != Suffix::Ampersand &&
            suffix != Suffix::DoubleAmpersand)
            signedValue = static_cast<std::int64_t>(value) - 0x10000;
        else if (value >= 0x80000000u && value <= 0xFFFFFFFFu && suffix != Suffix::DoubleAmpersand)
            signedValue = static_cast<std::int64_t>(value) - 0x100000000;
    }
    return static_cast<long double>(signedValue);
}

}  // namespace

long double ParseNumber(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n')) ++i;
    if (i < text.size() && text[i] == '&') return ParseRadix(text, i + 1);
    return ParseDecimal(text, i);
}

std::optional<std::int16_t> ToInt16(long double number) {
    // Anything outside this range rounds outside -32768..32767; the test also
    // turns away infinities and NaN before any conversion to an integer.
    if (!(number >= -32768.5L && number <= 32767.5L)) {
        NoteArithmeticError(ErrArithmetic);
        return std::nullopt;
    }
    long double whole = std::floor(number);
    long double fraction = number - whole;   // exact at this magnitude
    if (fraction > 0.5L || (fraction == 0.5L && std::fmod(whole, 2.0L) != 0)) whole += 1;
    if (whole > 32767) {
        NoteArithmeticError(ErrArithmetic);
        return std::nullopt;
    }
    return static_cast<std::int16_t>(whole);
}
