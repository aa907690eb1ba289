// Decimal text of integers, the number reader and the 16-bit rounding.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "system/error_stop.h"
#include "textrules/number_text.h"

namespace {

using namespace std::string_literals;

// What ParseNumber returns, with the sign of the text, from a magnitude of 10^4932 on. It is far
// smaller than the largest numbers still read as they stand.
const long double TwoTo127 = std::ldexp(1.0L, 127);

// The first position holds a minus or a space, so a positive number is as wide as its negative.
// ConsoleNumberText adds one space behind.
TEST(DecimalTextTest, SignPositionThenDigits) {
    struct Case {
        std::int64_t n;
        std::string text;
    };
    // The lowest 64-bit value is included because its positive counterpart does not fit the type,
    // so simply negating it would overflow.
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
        EXPECT_EQ(ConsoleNumberText(c.n), c.text + " ");
    }
}

TEST(DecimalTextTest, TrimmedFormsAreTheBareDigits) {
    for (std::int64_t n : {1, 9, 10, 9999, 32767}) {
        SCOPED_TRACE(n);
        const std::string digits = std::to_string(n);
        EXPECT_EQ(TrimSetRight(TrimSetLeft(DecimalText(n), " "), " "), digits);
        EXPECT_EQ(TrimSpacesLeft(DecimalText(n)), digits);
    }
    // Trimming removes the sign position only when it is a space. A minus stays.
    EXPECT_EQ(TrimSpacesLeft(DecimalText(-5)), "-5");
}

// The text is a std::string and not a character pointer, so that a case can hold a NUL.
struct ParseCase {
    std::string text;
    long double value;
};

// Taking the array by reference lets the compiler find N, so a table of any length can be passed
// without its size.
template <std::size_t N>
void ExpectParses(const ParseCase (&cases)[N]) {
    for (const ParseCase& c : cases) {
        // PrintToString escapes tabs, line feeds and NULs, which would be unreadable in a raw
        // trace.
        SCOPED_TRACE(testing::PrintToString(c.text));
        long double value = ParseNumber(c.text);
        // Exact comparison: every expected value here is the nearest
        // extended-precision number to the text.
        EXPECT_TRUE(value == c.value) << static_cast<double>(value) << " for "
                                      << static_cast<double>(c.value);
    }
}

// Spaces, tabs and line feeds are skipped in front, but a carriage return or vertical tab is not
// and gives 0. Reading ends at the first character that does not fit, so "1,000" is 1, and an
// exponent without digits is ignored, so "1e+" is 1 too.
TEST(ParseNumberTest, DecimalForm) {
    // Two literals are split on purpose. Joined, "\012" would be one octal escape for a line feed,
    // and the hexadecimal escape \x0b would run on into the digits after it. The s suffix keeps
    // the leading NUL in the string.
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
    // For "12345678901234567891" the first 18 digits are kept and the last two read as zeros,
    // giving 12345678901234567800. Zeros before the first other digit do not use up any of the 18.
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
    // These compare against the half itself. In double precision both texts would collapse to 1.5
    // and 2.5, and the rounding to 16 bits would then go the wrong way.
    EXPECT_LT(ParseNumber("1.49999999999999999"), 1.5L);
    EXPECT_GT(ParseNumber("2.50000000000000001"), 2.5L);
    EXPECT_EQ(ParseNumber("2.5"), 2.5L);
}

TEST(ParseNumberTest, LimitsOfTheMagnitude) {
    // The magnitude decides, not the written exponent: "10E4931" equals 10^4932 and reaches the
    // limit. At the other end "9.99E-4934" is still below 10^-4933 and gives 0.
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
    // In "0.000000000000000001E4949" the number is 10^-18 * 10^4949 = 10^4931, which fits,
    // although 10^4949 alone is beyond extended precision.
    const Near near[] = {
        {"9.9E4931", 9.9E4931L}, {"1E4931", 1E4931L}, {"-1E4931", -1E4931L},
        {"0.000000000000000001E4949", 1E4931L},
        {"1E-4000", 1E-4000L}, {"1E-4931", 1E-4931L},
        {"123456789012345678E-4940", 1.23456789012345678E-4923L},
        // An exponent above 9999 counts as 9999: 10^-6001 * 10^9999.
        {"." + std::string(6000, '0') + "1E99999", 1E3998L},
        {"1E" + std::string(30, '0') + "5", 1E5L},
    };
    for (const Near& c : near) {
        SCOPED_TRACE(c.text.size() > 40 ? c.text.substr(0, 40) + "..." : c.text);
        long double value = ParseNumber(c.text);
        // A relative error, since scaling by powers of ten may cost the last few bits. 1E-18 is
        // about nine steps of extended precision.
        EXPECT_LE(std::fabs(value / c.value - 1), 1E-18L) << static_cast<double>(value);
    }
    // 10^-4933 and a little above are still numbers, in the subnormal range.
    for (const char* text : {"1E-4933", "5E-4933", "123456789012345678E-4950"}) {
        SCOPED_TRACE(text);
        long double value = ParseNumber(text);
        // Subnormal numbers have fewer bits, so the test asks for the range alone and not for a
        // close value.
        EXPECT_GT(value, 0);
        EXPECT_LT(value, std::numeric_limits<long double>::min());
    }
}

TEST(ParseNumberTest, RadixForm) {
    // Width decides the sign. &HFFFF fills 16 bits and is -1, but a leading zero or one "&" behind
    // it makes it 65535. At 32 bits the same happens: &H80000000& is negative and "&&" makes it
    // 2147483648. In octal, a 1 and 21 sevens fill 64 bits and give -1, while a 2 in front needs a
    // 65th bit and gives 0.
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

// The pending error is shared by the whole process, so it is cleared before each test and again
// after it, to leave nothing for tests elsewhere.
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
    // Halves go to the even neighbour: 2.5 to 2, 3.5 to 4. A trace above the half,
    // 2.50000000000000001, already gives 3. -32768.5 is in range because its even neighbour is
    // -32768.
    const Case cases[] = {
        {0, 0}, {0.5L, 0}, {1.5L, 2}, {2.5L, 2}, {3.5L, 4}, {-0.5L, 0}, {-1.5L, -2},
        {-2.5L, -2}, {9998.5L, 9998}, {9999.5L, 10000}, {9999.4L, 9999}, {0.49999999999999999L, 0},
        {2.50000000000000001L, 3}, {1.6L, 2}, {-1.6L, -2}, {-32768.5L, -32768},
        {-32768, -32768}, {32767, 32767}, {32767.4L, 32767}, {-32768.4L, -32768},
        {std::numeric_limits<long double>::denorm_min(), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<double>(c.number));
        std::optional<std::int16_t> value = ToInt16(c.number);
        // Asserted rather than expected, because reading an empty optional on the next line would
        // be undefined.
        ASSERT_TRUE(value.has_value());
        EXPECT_EQ(*value, c.value);
    }
    // Checked once after the loop: the note is not cleared between cases, so an error from an
    // earlier one would still be seen here.
    EXPECT_EQ(PendingArithmeticError(), 0);
}

TEST_F(ToInt16Test, OutsideTheRangeFailsAndNotesError6Once) {
    // The range is judged after rounding. 32767.5 goes to the even 32768 and fails, and -32768.6
    // goes to -32769. Infinity and NaN must fail in the same way.
    const long double outside[] = {
        32767.5L, 32768, -32768.6L, -32769, 40000, -40000, 1E10L, TwoTo127, -TwoTo127,
        std::numeric_limits<long double>::max(), -std::numeric_limits<long double>::max(),
        std::numeric_limits<long double>::infinity(), std::numeric_limits<long double>::quiet_NaN(),
    };
    for (long double number : outside) {
        SCOPED_TRACE(static_cast<double>(number));
        // Cleared for each number, so that the 6 must come from this conversion and not from the
        // one before.
        ClearPendingArithmeticError();
        EXPECT_EQ(ToInt16(number), std::nullopt);
        EXPECT_EQ(PendingArithmeticError(), 6);
    }

    // The note stays until taken; a success does not clear it.
    ClearPendingArithmeticError();
    EXPECT_EQ(ToInt16(70000), std::nullopt);
    // A second failure while the note is pending leaves it at 6.
    EXPECT_EQ(ToInt16(-70000), std::nullopt);
    EXPECT_EQ(ToInt16(12), std::optional<std::int16_t>(12));
    EXPECT_EQ(PendingArithmeticError(), 6);
}

// The CD count of the configuration: line 3 through ParseNumber and ToInt16,
// into a count that starts at 0 and is kept when the conversion fails.
TEST_F(ToInt16Test, CdCountTexts) {
    struct Case {
        std::string text;
        std::int16_t count;
        bool fails;
    };
    // A count of 0 is ambiguous: "twelve" reads as 0 without an error, while "70000" leaves the
    // initial 0 and notes 6. "&HFFFF" is a valid -1, but "&HFFFF&" is 65535 and fails.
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
        // Assigned only on success, so a failed conversion leaves the earlier count in place.
        if (std::optional<std::int16_t> value = ToInt16(ParseNumber(c.text))) count = *value;
        EXPECT_EQ(count, c.count);
        EXPECT_EQ(PendingArithmeticError(), c.fails ? 6 : 0);
    }
}

}  // namespace
