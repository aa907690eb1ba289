// Numbers and text: decimal text of an integer, the number reader for
// configuration text (decimal and "&" radix forms) in extended precision,
// and the rounding of a number to a 16-bit integer. The reader works on
// integers alone, so its results do not depend on the machine's floating
// point.
#include "dos/number_text.h"

#include <algorithm>
#include <bit>
#include <limits>
#include <vector>

#include "dos/error_stop.h"
#include "host/error_numbers.h"

Text DecimalText(std::int64_t n) {
    char digits[24];
    return Text(digits, WriteDecimalText(n, digits));
}

namespace {

constexpr int KeptDigits = 18;          // significant digits taken exactly
constexpr int ExponentLimit = 9999;     // larger exponents count as this
constexpr int HighestOrder = 4931;      // 10^4932 and more is the upper limit
constexpr int LowestOrder = -4933;      // below 10^-4933 is 0

// The 80-bit extended format: 64 significant bits, none below 2^-16445.
constexpr int SignificandBits = 64;
constexpr std::int64_t LowestBitExponent = -16445;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// An unsigned integer of any size: 32-bit limbs, the lowest first, no zero
// limb at the top.
using BigNumber = std::vector<std::uint32_t>;

BigNumber ToBigNumber(std::uint64_t n, std::int64_t shift) {
    BigNumber big(static_cast<std::size_t>(shift / 32), 0);
    const int bits = static_cast<int>(shift % 32);
    big.push_back(static_cast<std::uint32_t>(n << bits));
    big.push_back(static_cast<std::uint32_t>(n >> (32 - bits)));
    if (bits != 0) big.push_back(static_cast<std::uint32_t>(n >> (64 - bits)));
    while (!big.empty() && big.back() == 0) big.pop_back();
    return big;
}

void MultiplySmall(BigNumber& n, std::uint32_t factor) {
    std::uint64_t carry = 0;
    for (std::uint32_t& limb : n) {
        const std::uint64_t product = std::uint64_t{limb} * factor + carry;
        limb = static_cast<std::uint32_t>(product);
        carry = product >> 32;
    }
    if (carry != 0) n.push_back(static_cast<std::uint32_t>(carry));
}

// Divides in place, rounding down; true when a remainder is left.
bool DivideSmall(BigNumber& n, std::uint32_t divisor) {
    std::uint64_t remainder = 0;
    for (std::size_t i = n.size(); i-- > 0;) {
        const std::uint64_t part = remainder << 32 | n[i];
        n[i] = static_cast<std::uint32_t>(part / divisor);
        remainder = part % divisor;
    }
    while (!n.empty() && n.back() == 0) n.pop_back();
    return remainder != 0;
}

// Powers of five in steps of 5^13, the largest that fits a limb.
constexpr int FiveStep = 13;
std::uint32_t FivePower(std::int64_t k) {
    std::uint32_t power = 1;
    for (; k > 0; --k) power *= 5;
    return power;
}

std::int64_t BitLength(const BigNumber& n) {
    if (n.empty()) return 0;
    return static_cast<std::int64_t>(n.size() - 1) * 32 + std::bit_width(n.back());
}

bool BitAt(const BigNumber& n, std::int64_t index) {
    if (index < 0 || index >= BitLength(n)) return false;
    return (n[static_cast<std::size_t>(index / 32)] >> (index % 32) & 1) != 0;
}

bool AnyBitBelow(const BigNumber& n, std::int64_t index) {
    index = std::min(index, static_cast<std::int64_t>(n.size()) * 32);
    if (index <= 0) return false;
    const auto whole = static_cast<std::size_t>(index / 32);
    for (std::size_t i = 0; i < whole; ++i)
        if (n[i] != 0) return true;
    const int bits = static_cast<int>(index % 32);
    return bits != 0 && (n[whole] & ((std::uint32_t{1} << bits) - 1)) != 0;
}

// (n + f) * 2^shift, with 0 <= f < 1 and f > 0 exactly when `inexact`,
// rounded once, half to even, to 64 significant bits, or to fewer where
// the lowest of them would lie below 2^-16445. The half bit lies inside n
// whenever f is not 0.
ExtendedNumber RoundToExtended(const BigNumber& n, std::int64_t shift, bool inexact) {
    const std::int64_t top = BitLength(n) - 1 + shift;   // exponent of the leading bit
    const std::int64_t lowest = std::max(top - (SignificandBits - 1), LowestBitExponent);
    const std::int64_t cut = lowest - shift;              // index in n of the lowest kept bit
    std::uint64_t significand = 0;
    for (std::int64_t i = BitLength(n) - 1; i >= cut; --i) significand = significand << 1 | BitAt(n, i);

    std::int64_t exponent = lowest;
    if (BitAt(n, cut - 1) && (inexact || AnyBitBelow(n, cut - 1) || (significand & 1) != 0)) {
        if (++significand == 0) {   // carried out of 64 bits
            significand = std::uint64_t{1} << 63;
            ++exponent;
        }
    }
    if (significand == 0) return {};
    return {false, significand, static_cast<std::int32_t>(exponent)};
}

void MultiplyByFivePower(BigNumber& n, std::int64_t k) {
    for (; k > 0; k -= FiveStep) MultiplySmall(n, FivePower(std::min<std::int64_t>(k, FiveStep)));
}

// kept * 10^power, rounded once. A positive power multiplies exactly. For a
// negative one, kept is first moved up so that its quotient by 5^-power
// has 66 or 67 bits: the half bit lies inside it, and the remainders left
// on the way tell whether anything lies below.
ExtendedNumber ScaleByPowerOfTen(std::uint64_t kept, std::int64_t power) {
    if (power >= 0) {
        BigNumber n = ToBigNumber(kept, 0);
        MultiplyByFivePower(n, power);
        return RoundToExtended(n, power, false);
    }
    BigNumber divisor{1};
    MultiplyByFivePower(divisor, -power);
    const std::int64_t extra = BitLength(divisor) + 66 - std::bit_width(kept);
    BigNumber n = ToBigNumber(kept, extra);
    bool inexact = false;
    for (std::int64_t k = -power; k > 0; k -= FiveStep)
        inexact |= DivideSmall(n, FivePower(std::min<std::int64_t>(k, FiveStep)));
    return RoundToExtended(n, power - extra, inexact);
}

ExtendedNumber FromInteger(std::int64_t value) {
    if (value == 0) return {};
    const std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    const int shift = std::countl_zero(magnitude);
    return {value < 0, magnitude << shift, -shift};
}

ExtendedNumber ParseDecimal(std::string_view text, std::size_t& i) {
    const std::size_t start = i;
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
    if (!anyDigit) {
        i = start;   // a sign or point alone is not a number
        return {};
    }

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
    if (kept == 0) return {};

    // The power of ten of the leading digit decides the limits.
    std::int64_t power = scale + exponent;
    std::int64_t order = keptCount - 1 + power;
    ExtendedNumber number;
    if (order > HighestOrder)
        number = {false, std::uint64_t{1} << 63, 127 - 63};
    else if (order >= LowestOrder)
        number = ScaleByPowerOfTen(kept, power);
    number.negative = negative && number.significand != 0;
    return number;
}

int DigitValue(char c) {
    if (IsDigit(c)) return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return 99;
}

// The radix form; i is just past the "&".
ExtendedNumber ParseRadix(std::string_view text, std::size_t& i) {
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
    if (!anyDigit || tooBig) return {};

    enum class Suffix { None, Percent, Ampersand, DoubleAmpersand, Question };
    Suffix suffix = Suffix::None;
    if (i < text.size()) {
        if (text[i] == '%') suffix = Suffix::Percent;
        else if (text[i] == '?') suffix = Suffix::Question;
        else if (text[i] == '&')
            suffix = i + 1 < text.size() && text[i + 1] == '&' ? Suffix::DoubleAmpersand : Suffix::Ampersand;
    }
    i += suffix == Suffix::None ? 0 : suffix == Suffix::DoubleAmpersand ? 2 : 1;

    if (suffix == Suffix::Question) {
        if (value >> 63 != 0) return {};
        return FromInteger(static_cast<std::int64_t>(value));
    }
    std::int64_t signedValue = static_cast<std::int64_t>(value);
    if (firstDigit != '0') {
        if (value >= 0x8000 && value <= 0xFFFF && suffix != Suffix::Ampersand &&
            suffix != Suffix::DoubleAmpersand)
            signedValue = static_cast<std::int64_t>(value) - 0x10000;
        else if (value >= 0x80000000u && value <= 0xFFFFFFFFu && suffix != Suffix::DoubleAmpersand)
            signedValue = static_cast<std::int64_t>(value) - 0x100000000;
    }
    return FromInteger(signedValue);
}

}  // namespace

ExtendedNumber ParseNumber(std::string_view text, std::size_t* end) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n')) ++i;
    ExtendedNumber number;
    if (i < text.size() && text[i] == '&') number = ParseRadix(text, ++i);
    else number = ParseDecimal(text, i);
    if (end != nullptr) *end = i;
    return number;
}

std::optional<std::int16_t> ToInt16(const ExtendedNumber& number) {
    // The magnitude rounded to an integer; anything above 32768 stands for
    // every magnitude too large.
    constexpr std::uint64_t TooLarge = 32769;
    const std::uint64_t significand = number.significand;
    std::uint64_t whole = 0;
    if (number.exponent >= 0) {
        if (significand != 0)
            whole = number.exponent > 15 || significand > std::uint64_t{1} << (15 - number.exponent)
                        ? TooLarge
                        : significand << number.exponent;
    } else if (const std::int64_t shift = -std::int64_t{number.exponent}; shift <= SignificandBits) {
        // Below 2^-64 of the significand everything is under a half.
        whole = shift == SignificandBits ? 0 : significand >> shift;
        const std::uint64_t fraction = shift == SignificandBits ? significand : significand & ((std::uint64_t{1} << shift) - 1);
        const std::uint64_t half = std::uint64_t{1} << (shift - 1);
        if (fraction > half || (fraction == half && (whole & 1) != 0)) ++whole;
    }
    if (whole > (number.negative ? 32768u : 32767u)) {
        NoteArithmeticError(ErrArithmetic);
        return std::nullopt;
    }
    const auto magnitude = static_cast<std::int64_t>(whole);
    return static_cast<std::int16_t>(number.negative ? -magnitude : magnitude);
}
