// Decimal text of integers, the number reader and the 16-bit rounding.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "dos/error_stop.h"
#include "dos/number_text.h"

void PrintTo(const ExtendedNumber& n, std::ostream* out) {
    *out << (n.negative ? "-" : "") << "0x" << std::hex << n.significand << std::dec << " * 2^" << n.exponent
         << " (about " << (n.negative ? "-" : "") << std::ldexp(static_cast<double>(n.significand), n.exponent)
         << ")";
}

namespace {

using namespace std::string_literals;

// Many expected numbers below are written as long double. That holds every
// number of the reader exactly, and a literal rounds to the number the
// reader must give, where long double has 64 significand bits or more and
// the exponent range of the 80-bit format (x86, and the 128-bit format of
// 64-bit ARM).
static_assert(std::numeric_limits<long double>::digits >= 64 &&
                  std::numeric_limits<long double>::max_exponent >= 16384 &&
                  std::numeric_limits<long double>::min_exponent <= -16381,
              "the expected values of these tests are written as long double");

constexpr int LowestBitExponent = -16445;   // of the 80-bit format

// |x| = (whole + rest) * 2^lowest with whole < 2^64 and lowest at or above
// the 80-bit format's lowest bit: exact for a finite x.
struct SplitNumber {
    long double whole = 0;
    long double rest = 0;
    int lowest = 0;
};

SplitNumber SplitAt64Bits(long double x) {
    int top = 0;
    std::frexp(x, &top);   // 2^(top - 1) <= |x| < 2^top
    SplitNumber split;
    split.lowest = std::max(top - 64, LowestBitExponent);
    const long double scaled = std::ldexp(std::fabs(x), -split.lowest);
    split.whole = std::floor(scaled);
    split.rest = scaled - split.whole;
    return split;
}

// A long double as the reader's number: rounded half to even to 64 bits as
// the reader rounds (so exact where long double is the 80-bit format). An
// infinity or NaN, which the reader never gives, becomes a number beyond
// every finite one.
ExtendedNumber Extended(long double x) {
    if (!std::isfinite(x)) return {static_cast<bool>(std::signbit(x)), ~std::uint64_t{0}, 1 << 30};
    if (x == 0) return {};
    const SplitNumber split = SplitAt64Bits(x);
    auto significand = static_cast<std::uint64_t>(split.whole);
    int exponent = split.lowest;
    if (split.rest > 0.5L || (split.rest == 0.5L && (significand & 1) != 0)) {
        if (++significand == 0) {
            significand = std::uint64_t{1} << 63;
            ++exponent;
        }
    }
    if (significand == 0) return {};
    return {x < 0, significand, exponent};
}

// The reader's number as long double: exact.
long double Value(const ExtendedNumber& n) {
    const long double magnitude = std::ldexp(static_cast<long double>(n.significand), n.exponent);
    return n.negative ? -magnitude : magnitude;
}

const long double TwoTo127 = std::ldexp(1.0L, 127);

TEST(DecimalTextTest, SignPositionThenDigits) {
    struct Case {
        std::int64_t n;
        std::string text;
    };
    const Case cases[] = {
        {0, " 0"}, {1, " 1"}, {7, " 7"}, {9, " 9"}, {10, " 10"}, {12, " 12"},
        {9999, " 9999"}, {32767, " 32767"}, {-5, "-5"}, {-32768, "-32768"},
        // Record numbers beyond the 16-bit range keep all their digits.
        {32768, " 32768"}, {100000, " 100000"}, {2147483647, " 2147483647"},
        {-2147483648LL, "-2147483648"},
        {std::numeric_limits<std::int64_t>::min(), "-9223372036854775808"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        EXPECT_EQ(DecimalText(c.n), c.text);
        EXPECT_EQ(ConsoleNumberText(c.n).View(), c.text + " ");
    }
}

TEST(DecimalTextTest, TrimmedFormsAreTheBareDigits) {
    for (std::int64_t n : {1, 9, 10, 9999, 32767}) {
        SCOPED_TRACE(n);
        const std::string digits = std::to_string(n);
        EXPECT_EQ(TrimSetRight(TrimSetLeft(DecimalText(n), " "), " "), digits);
        EXPECT_EQ(TrimSpacesLeft(DecimalText(n)), digits);
    }
    EXPECT_EQ(TrimSpacesLeft(DecimalText(-5)), "-5");
}

// Every digit count, each with its edges (10^k - 1, 10^k, 10^k + 1), every
// number below 20000 and a spread of larger ones, against std::to_string;
// nothing is written past the end returned.
TEST(DecimalDigitsTest, TheDigitsOfEveryCountAndItsEdges) {
    std::vector<std::uint64_t> numbers = {std::numeric_limits<std::uint32_t>::max(),
                                          std::uint64_t{std::numeric_limits<std::uint32_t>::max()} + 1,
                                          std::numeric_limits<std::uint64_t>::max() - 1,
                                          std::numeric_limits<std::uint64_t>::max()};
    for (std::uint64_t power = 10;; power *= 10) {
        numbers.insert(numbers.end(), {power - 1, power, power + 1});
        if (power > std::numeric_limits<std::uint64_t>::max() / 10) break;
    }
    for (std::uint64_t n = 0; n < 20000; ++n) numbers.push_back(n);
    std::mt19937_64 random(12345);
    for (int i = 0; i < 20000; ++i) numbers.push_back(random() >> (random() % 64));

    for (const std::uint64_t n : numbers) {
        char out[24];
        std::fill(std::begin(out), std::end(out), '#');
        const char* end = WriteDecimalDigits(n, out);
        ASSERT_EQ(std::string(static_cast<const char*>(out), end), std::to_string(n));
        ASSERT_EQ(*end, '#') << n;
    }
}

TEST(DecimalDigitsTest, ANegativeNumberIsAMinusAndItsMagnitude) {
    for (const std::int64_t n :
         {std::int64_t{0}, std::int64_t{-1}, std::int64_t{-9}, std::int64_t{-10}, std::int64_t{-99999999},
          std::int64_t{-100000000}, std::int64_t{std::numeric_limits<std::int32_t>::min()},
          std::int64_t{std::numeric_limits<std::int32_t>::max()}, std::numeric_limits<std::int64_t>::min(),
          std::numeric_limits<std::int64_t>::max()}) {
        char out[24];
        const char* end = WriteSignedDecimal(n, out);
        EXPECT_EQ(std::string(static_cast<const char*>(out), end), std::to_string(n));
    }
}

struct ParseCase {
    std::string text;
    long double value;
};

template <std::size_t N>
void ExpectParses(const ParseCase (&cases)[N]) {
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        // Exact comparison: every expected value here is the nearest
        // extended-precision number to the text.
        EXPECT_EQ(ParseNumber(c.text), Extended(c.value));
    }
}

// Where the number's text ends: the rest of the text is what follows it.
TEST(ParseNumberTest, TellsWhereTheNumberEnds) {
    const struct {
        const char* text;
        std::size_t end;
    } cases[] = {
        {"12", 2},     {"  12 CDs", 4}, {"1,2", 1},   {"12O", 2},  {"1.5e3x", 5}, {"0e5x", 3}, {"-7-", 2},
        {"&H1F%z", 5}, {"&O17&&!", 6},  {"&10?", 4}, {"abc", 0},  {" +x", 1},    {".", 0},    {"", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::size_t end = 99;
        const ExtendedNumber number = ParseNumber(c.text, &end);
        EXPECT_EQ(end, c.end);
        EXPECT_EQ(number, ParseNumber(c.text));
    }
}

TEST(ParseNumberTest, DecimalForm) {
    const ParseCase cases[] = {
        {"12", 12}, {"  12", 12}, {"\t12", 12}, {"\n12", 12}, {" \t\n \n12", 12},
        {"\r12", 0}, {"\x0b" "12", 0}, {"12abc", 12}, {"1 2", 1}, {"12%", 12}, {"1,000", 1},
        {"+7.5e1", 75}, {"-.5", -0.5L}, {"2.5D0", 2.5L}, {"2.5d0", 2.5L}, {"1E3", 1000},
        {"1e", 1}, {"1e+", 1}, {"1e-", 1}, {"1E+2", 100}, {"1e-2", 0.01L}, {"1d2", 100},
        {"--5", 0}, {"+-5", 0}, {"abc", 0}, {"", 0}, {".", 0}, {"-", 0}, {"+", 0},
        {"E5", 0}, {".e5", 0}, {"0", 0}, {"000.000", 0}, {"0e99999", 0},
        {"5.", 5}, {".5", 0.5L}, {"1.2.3", 1.2L}, {"1..2", 1}, {"0.1", 0.1L},
        {"+12", 12}, {"-12", -12}, {"- 12", 0}, {"12-", 12},
        {"000000000000000000000000000001", 1},
        {"0.000000000000000000000000000025e30", 25},
        {"2500000000000000000000e-21", 2.5L},
        {"1E2e3", 100},
        {"\0" "12"s, 0},
    };
    ExpectParses(cases);
}

TEST(ParseNumberTest, EighteenDigitsExactlyAndTheRestDroppedNotRounded) {
    const ParseCase cases[] = {
        // 18 significant digits just below a half stay below it.
        {"1.49999999999999999", 1.49999999999999999L},
        {"123456789012345678", 123456789012345678.0L},
        // The 19th and 20th digits are dropped, yet count for the magnitude.
        {"12345678901234567891", 12345678901234567800.0L},
        {"1.0000000000000000009", 1},
        {"0.0000123456789012345678999", 0.0000123456789012345678L},
        {"99999999999999999999999", 99999999999999999900000.0L},
    };
    ExpectParses(cases);
    EXPECT_LT(Value(ParseNumber("1.49999999999999999")), 1.5L);
    EXPECT_GT(Value(ParseNumber("2.50000000000000001")), 2.5L);
    EXPECT_EQ(Value(ParseNumber("2.5")), 2.5L);
}

TEST(ParseNumberTest, LimitsOfTheMagnitude) {
    const ParseCase cases[] = {
        {"1E5000", TwoTo127}, {"-1E5000", -TwoTo127}, {"1E4932", TwoTo127},
        {"10E4931", TwoTo127}, {"1E99999999999999999999999", TwoTo127},
        {"1E-4934", 0}, {"9.99E-4934", 0}, {"-1E-5000", 0}, {"1e-99999999999999999999", 0},
        {"0." + std::string(4940, '0') + "1", 0},
    };
    ExpectParses(cases);

    // Just inside the limits the value is a number near the text, not a
    // limit: intermediate powers of ten must neither overflow nor vanish.
    struct Near {
        std::string text;
        long double value;
    };
    const Near near[] = {
        {"9.9E4931", 9.9E4931L}, {"1E4931", 1E4931L}, {"-1E4931", -1E4931L},
        {"0.000000000000000001E4949", 1E4931L},
        {"1E-4000", 1E-4000L}, {"1E-4931", 1E-4931L},
        {"123456789012345678E-4940", 1.23456789012345678E-4923L},
        // An exponent above 9999 counts as 9999: 10^-6001 * 10^9999.
        {std::string(".").append(6000, '0') + "1E99999", 1E3998L},
        {"1E" + std::string(30, '0') + "5", 1E5L},
    };
    for (const Near& c : near) {
        SCOPED_TRACE(c.text.size() > 40 ? c.text.substr(0, 40) + "..." : c.text);
        long double value = Value(ParseNumber(c.text));
        EXPECT_LE(std::fabs(value / c.value - 1), 1E-18L) << static_cast<double>(value);
    }
    // 10^-4933 and a little above are still numbers, in the subnormal range.
    for (const char* text : {"1E-4933", "5E-4933", "123456789012345678E-4950"}) {
        SCOPED_TRACE(text);
        long double value = Value(ParseNumber(text));
        EXPECT_GT(value, 0);
        EXPECT_LT(value, std::numeric_limits<long double>::min());
    }
}

// Where number formats part, each number as its significand and binary
// exponent, worked out apart from the reader with exact fractions.
TEST(ParseNumberTest, RoundsOnceToSixtyFourBitsHalfToEven) {
    struct Case {
        std::string text;
        ExtendedNumber number;
    };
    constexpr std::uint64_t Top = std::uint64_t{1} << 63;
    const Case cases[] = {
        // Rounded at the 64th bit, not the 53rd or the 113th.
        {"0.1", {false, 0xCCCCCCCCCCCCCCCD, -67}},
        {"1.5", {false, 0xC000000000000000, -63}},
        {"1.49999999999999999", {false, 0xBFFFFFFFFFFFFFA4, -63}},
        {"2.50000000000000001", {false, 0xA00000000000002E, -62}},
        // Exactly halfway at the 64th bit (the digits times 125 make an odd
        // 65-bit number): to the even neighbour, once down and once up.
        {"200000000000000001E3", {false, 0xAD78EBC5AC62003E, 4}},
        {"200000000000000001000", {false, 0xAD78EBC5AC62003E, 4}},
        {"200000000000000003E3", {false, 0xAD78EBC5AC6200BC, 4}},
        // A 19th digit is dropped before the rounding: still the tie.
        {"2000000000000000019E2", {false, 0xAD78EBC5AC62003E, 4}},
        // Above halfway by less than 2^-9 of the last bit: up.
        {"394244147095484395E-17", {false, 0xFC50F608094AC55F, -62}},
        // Just under a power of two the rounding carries out of the
        // significand; one digit less it does not.
        {"327339060789614187E133", {false, Top, 437}},
        {"327339060789614186E133", {false, 0xFFFFFFFFFFFFFFC8, 436}},
        {"542101086242752217E-37", {false, Top, -127}},
        {"-542101086242752216E-37", {true, 0xFFFFFFFFFFFFFFDE, -128}},
        // The largest numbers below the upper limit, and the limit.
        {"9.99999999999999999E4931", {false, 0xD72CB2A95C7EF6BD, 16320}},
        {"-999999999999999999E4914", {true, 0xD72CB2A95C7EF6BD, 16320}},
        {std::string(4932, '9'), {false, 0xD72CB2A95C7EF6BD, 16320}},
        {"1E4932", {false, Top, 64}},
        {"-1" + std::string(4932, '0'), {true, Top, 64}},
        // Around 2^-16382, below which the lowest bit stays at 2^-16445.
        {"3.36210314311209351E-4932", {false, 0x800000000000000A, -16445}},
        {"3.36210314311209350E-4932", {false, 0x7FFFFFFFFFFFFFEF, -16445}},
        {"9.99999999999999999E-4933", {false, 0x261247C8F29357ED, -16445}},
        // The lowest numbers, and below them 0, never a negative zero.
        {"1E-4933", {false, 0x03CEA0C74B752265, -16445}},
        {"-1E-4933", {true, 0x03CEA0C74B752265, -16445}},
        {"0." + std::string(4932, '0') + "1", {false, 0x03CEA0C74B752265, -16445}},
        {"9.99999999999999999E-4934", {}},
        {"-9.99999999999999999E-4934", {}},
        {"-0.0", {}},
        // A long tail of digits is dropped, but moves the point.
        {"123456789012345678" + std::string(4000, '9') + "E-4000", {false, 0xDB4DA5D31879A700, -7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.size() > 40 ? c.text.substr(0, 40) + "..." : c.text);
        EXPECT_EQ(ParseNumber(c.text), c.number);
    }
}

// Random decimal texts of up to 18 digits all over the exponent range,
// against the C library's reading of the same text rounded to 64 bits.
// Where long double is wider than 64 bits, a library result that lies
// exactly halfway at the 64th bit is left out: rounding twice may part
// from rounding once there.
TEST(ParseNumberTest, AgreesWithTheLibraryReadingOverTheWholeRange) {
    std::mt19937_64 random(13);
    const auto below = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    for (int i = 0; i < 4000; ++i) {
        const int digits = 1 + below(18);
        std::string text = below(2) == 0 ? "" : "-";
        const int point = below(digits + 1);
        for (int d = 0; d < digits; ++d) {
            if (d == point) text += '.';
            text += static_cast<char>('0' + (d == 0 ? 1 + below(9) : below(10)));
        }
        // The leading digit stands for 10^(point - 1) times 10^exponent.
        const int lowest = -4933 - (point - 1), highest = 4931 - (point - 1);
        const int exponent = below(3) == 0 ? below(61) - 30 : lowest + below(highest - lowest + 1);
        text += 'E';
        text += std::to_string(exponent);

        const long double library = std::strtold(text.c_str(), nullptr);
        if (std::numeric_limits<long double>::digits > 64 && SplitAt64Bits(library).rest == 0.5L) continue;
        ASSERT_EQ(ParseNumber(text), Extended(library)) << text;
    }
}

TEST(ParseNumberTest, RadixForm) {
    const ParseCase cases[] = {
        {"&H1F", 31}, {"&h1f", 31}, {"&H1f.5", 31}, {"&Hfg", 15}, {" &H10", 16}, {"\t&H10", 16},
        {"&17", 15}, {"&O17", 15}, {"&o17", 15}, {"&Q17", 15}, {"&q17", 15}, {"&18", 1},
        {"&B101", 5}, {"&b101", 5}, {"&B2", 0}, {"&o8", 0},
        {"&H", 0}, {"&Z", 0}, {"&", 0}, {"-&H10", 0}, {"&-5", 0},
        {"&HFFFF", -1}, {"&H8000", -32768}, {"&H7FFF", 32767}, {"&HFFFF%", -1},
        {"&H0FFFF", 65535}, {"&HFFFF&", 65535}, {"&HFFFF&&", 65535}, {"&H8000&", 32768},
        {"&177777", -1}, {"&0177777", 65535}, {"&B1111111111111111", -1},
        {"&H10000", 65536},
        {"&H80000000", -2147483648.0L}, {"&H80000000&", -2147483648.0L},
        {"&H80000000&&", 2147483648.0L}, {"&HFFFFFFFF", -1}, {"&HFFFFFFFF&", -1},
        {"&HFFFFFFFF&&", 4294967295.0L}, {"&H0FFFFFFFF", 4294967295.0L},
        {"&H100000000", 4294967296.0L},
        // Beyond 32 bits the value is read as a signed 64-bit integer.
        {"&HFFFFFFFFFFFFFFFF", -1}, {"&H8000000000000000", -9223372036854775807.0L - 1},
        {"&H7FFFFFFFFFFFFFFF", 9223372036854775807.0L},
        // "?" keeps 16- and 32-bit values positive; bit 63 set gives 0.
        {"&HFFFF?", 65535}, {"&HFFFFFFFF??", 4294967295.0L}, {"&HFFFF???", 65535},
        {"&H7FFFFFFFFFFFFFFF?", 9223372036854775807.0L}, {"&HFFFFFFFFFFFFFFFF?", 0},
        {"&H8000000000000000???", 0},
        // More than 64 bits gives 0; leading zeros need no bits.
        {"&H10000000000000000", 0}, {"&H10000000000000000?", 0},
        {"&H000000000000000000000001", 1},
        {"&1777777777777777777777", -1}, {"&2000000000000000000000", 0},
    };
    ExpectParses(cases);
}

class ToInt16Test : public ::testing::Test {
protected:
    void SetUp() override { ClearPendingArithmeticError(); }
    void TearDown() override { ClearPendingArithmeticError(); }
};

TEST_F(ToInt16Test, RoundsToNearestAndHalfwayToEven) {
    struct Case {
        long double number;
        std::int16_t value;
    };
    const Case cases[] = {
        {0, 0}, {0.5L, 0}, {1.5L, 2}, {2.5L, 2}, {3.5L, 4}, {-0.5L, 0}, {-1.5L, -2},
        {-2.5L, -2}, {9998.5L, 9998}, {9999.5L, 10000}, {9999.4L, 9999}, {0.49999999999999999L, 0},
        {2.50000000000000001L, 3}, {1.6L, 2}, {-1.6L, -2}, {-32768.5L, -32768},
        {-32768, -32768}, {32767, 32767}, {32767.4L, 32767}, {-32768.4L, -32768},
        {std::numeric_limits<long double>::denorm_min(), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<double>(c.number));
        std::optional<std::int16_t> value = ToInt16(Extended(c.number));
        ASSERT_TRUE(value.has_value());
        EXPECT_EQ(*value, c.value);
    }
    EXPECT_EQ(PendingArithmeticError(), 0);
}

TEST_F(ToInt16Test, OutsideTheRangeFailsAndNotesError6Once) {
    const long double outside[] = {
        32767.5L, 32768, -32768.6L, -32769, 40000, -40000, 1E10L, TwoTo127, -TwoTo127,
        std::numeric_limits<long double>::max(), -std::numeric_limits<long double>::max(),
        std::numeric_limits<long double>::infinity(), std::numeric_limits<long double>::quiet_NaN(),
    };
    for (long double number : outside) {
        SCOPED_TRACE(static_cast<double>(number));
        ClearPendingArithmeticError();
        EXPECT_EQ(ToInt16(Extended(number)), std::nullopt);
        EXPECT_EQ(PendingArithmeticError(), 6);
    }

    // The note stays until taken; a success does not clear it.
    ClearPendingArithmeticError();
    EXPECT_EQ(ToInt16(Extended(70000)), std::nullopt);
    EXPECT_EQ(ToInt16(Extended(-70000)), std::nullopt);
    EXPECT_EQ(ToInt16(Extended(12)), std::optional<std::int16_t>(12));
    EXPECT_EQ(PendingArithmeticError(), 6);
}

// The rounding looks at every bit of the significand: halves and the bits
// just beside them, at both ends of the range.
TEST_F(ToInt16Test, RoundsOnAllSixtyFourBits) {
    struct Case {
        ExtendedNumber number;
        std::optional<std::int16_t> value;
    };
    constexpr std::uint64_t Top = std::uint64_t{1} << 63;
    const Case cases[] = {
        {{false, Top, -64}, 0},                        // 0.5
        {{false, Top | 1, -64}, 1},                    // 0.5 + 2^-64
        {{false, ~std::uint64_t{0}, -65}, 0},          // 0.5 - 2^-65
        {{false, 1, LowestBitExponent}, 0},
        {{false, 0xBFFFFFFFFFFFFFFF, -63}, 1},         // 1.5 - 2^-63
        {{false, 0xC000000000000000, -63}, 2},         // 1.5
        {{false, 0xA000000000000000, -62}, 2},         // 2.5
        {{false, 0xA000000000000001, -62}, 3},         // 2.5 + 2^-62
        {{true, 0xA000000000000001, -62}, -3},
        {{false, 0xFFFEFFFFFFFFFFFF, -49}, 32767},     // 32767.5 - 2^-49
        {{false, 0xFFFF000000000000, -49}, std::nullopt},   // 32767.5
        {{false, Top, -48}, std::nullopt},             // 32768
        {{true, Top, -48}, -32768},
        {{true, 0x8000800000000000, -48}, -32768},     // -32768.5
        {{true, 0x8000800000000001, -48}, std::nullopt},
        {{true, 0x8001000000000000, -48}, std::nullopt},    // -32769
        {{false, Top, 0}, std::nullopt},               // 2^63
        {{true, Top, 64}, std::nullopt},               // -2^127
        {{false, 0xD72CB2A95C7EF6BD, 16320}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.number));
        ClearPendingArithmeticError();
        EXPECT_EQ(ToInt16(c.number), c.value);
        EXPECT_EQ(PendingArithmeticError(), c.value ? 0 : 6);
    }
}

// Random numbers around the 16-bit range, halves among them, against the
// library's rounding to the nearest integer, halfway to even.
TEST_F(ToInt16Test, AgreesWithTheLibraryRounding) {
    ASSERT_EQ(std::fegetround(), FE_TONEAREST);
    std::mt19937_64 random(6);
    for (int i = 0; i < 20000; ++i) {
        // An integer up to 2^16 in magnitude, plus a fraction of up to 47
        // bits that is exactly a half every fourth time: 64 bits at most.
        const long double whole = static_cast<long double>(static_cast<std::int64_t>(random() % 140000) - 70000);
        const int bits = 1 + static_cast<int>(random() % 47);
        const std::uint64_t fraction = random() % 4 == 0 ? std::uint64_t{1} << (bits - 1) : random() >> (64 - bits);
        const long double x = whole + (whole < 0 ? -1 : 1) * std::ldexp(static_cast<long double>(fraction), -bits);

        const long double nearest = std::nearbyint(x);
        const std::optional<std::int16_t> expected =
            nearest >= -32768 && nearest <= 32767 ? std::optional<std::int16_t>(static_cast<std::int16_t>(nearest))
                                                  : std::nullopt;
        ClearPendingArithmeticError();
        ASSERT_EQ(ToInt16(Extended(x)), expected) << static_cast<double>(x);
        ASSERT_EQ(PendingArithmeticError(), expected ? 0 : 6);
    }
}

// The CD count of the configuration: line 3 through ParseNumber and ToInt16,
// into a count that starts at 0 and is kept when the conversion fails.
TEST_F(ToInt16Test, CdCountTexts) {
    struct Case {
        std::string text;
        std::int16_t count;
        bool fails;
    };
    const Case cases[] = {
        {"12", 12, false}, {"12 CDs", 12, false}, {"+12", 12, false}, {"  12", 12, false},
        {"9999.4", 9999, false}, {"9999.5", 10000, false}, {"0.5", 0, false},
        {"1.5", 2, false}, {"2.5", 2, false}, {"1E3", 1000, false}, {"twelve", 0, false},
        {"3", 3, false}, {" 3", 3, false}, {"3   ", 3, false}, {"+3", 3, false},
        {"3.4", 3, false}, {"&H10", 16, false}, {"&HFFFF", -1, false}, {"abc", 0, false},
        {"", 0, false}, {"\n12\n", 12, false}, {"1.49999999999999999", 1, false},
        {"2.50000000000000001", 3, false}, {"-32768.5", -32768, false},
        {"70000", 0, true}, {"40000", 0, true}, {"1E10", 0, true}, {"-40000", 0, true},
        {"32767.5", 0, true}, {"1E5000", 0, true}, {"&HFFFF&", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        ClearPendingArithmeticError();
        std::int16_t count = 0;
        if (std::optional<std::int16_t> value = ToInt16(ParseNumber(c.text))) count = *value;
        EXPECT_EQ(count, c.count);
        EXPECT_EQ(PendingArithmeticError(), c.fails ? 6 : 0);
    }
}

// Count texts whose 16-bit value needs all 64 bits: in 53 bits each would
// round onto a half or off it.
TEST_F(ToInt16Test, CdCountTextsThatNeedSixtyFourBits) {
    struct Case {
        std::string text;
        std::int16_t count;
        bool fails;
    };
    const Case cases[] = {
        {"9998.50000000000001", 9999, false},   {"9999.49999999999999", 9999, false},
        {"1.499999999999999999", 1, false},     {"0.499999999999999999", 0, false},
        {"32767.4999999999999", 32767, false},  {"-32768.50000000000001", -32768, false},
        {"-32768.5000000000001", 0, true},      {"32767.50000000000000", 0, true},
        {"200000000000000001E3", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ClearPendingArithmeticError();
        std::int16_t count = 0;
        if (std::optional<std::int16_t> value = ToInt16(ParseNumber(c.text))) count = *value;
        EXPECT_EQ(count, c.count);
        EXPECT_EQ(PendingArithmeticError(), c.fails ? 6 : 0);
    }
}

}  // namespace
