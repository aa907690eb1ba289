// Tests of the code page 437 glyphs: known glyphs from every range, that no
// glyph can reach a terminal as a control byte, and texts made readable.
#include "host/cp437.h"
#include "host/cp437_names.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

TEST(Cp437Test, KnownGlyphs) {
    struct Case {
        unsigned char byte;
        const char* utf8;
    };
    const Case cases[] = {
        {0x00, " "},
        {0x01, "\u263A"}, {0x02, "\u263B"}, {0x07, "\u2022"}, {0x0A, "\u25D9"},
        {0x0D, "\u266A"}, {0x14, "\u00B6"}, {0x1A, "\u2192"}, {0x1B, "\u2190"},
        {0x1F, "\u25BC"},
        {0x20, " "}, {0x41, "A"}, {0x7E, "~"},
        {0x7F, "\u2302"},
        {0x80, "\u00C7"}, {0x9B, "\u00A2"}, {0x9E, "\u20A7"}, {0x9F, "\u0192"},
        {0xA9, "\u2310"}, {0xB0, "\u2591"}, {0xB3, "\u2502"}, {0xC4, "\u2500"},
        {0xC9, "\u2554"}, {0xDB, "\u2588"}, {0xDF, "\u2580"}, {0xE0, "\u03B1"},
        {0xE1, "\u00DF"}, {0xE6, "\u00B5"}, {0xF9, "\u2219"}, {0xFA, "\u00B7"},
        {0xFC, "\u207F"}, {0xFE, "\u25A0"}, {0xFF, "\u00A0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.byte));
        EXPECT_EQ(std::string(Cp437Glyph(c.byte)), c.utf8);
    }
}

TEST(Cp437Test, NoGlyphHoldsAControlByte) {
    for (int b = 0; b < 256; ++b) {
        SCOPED_TRACE(b);
        const std::string_view glyph = Cp437Glyph(static_cast<unsigned char>(b));
        ASSERT_FALSE(glyph.empty());
        for (const char g : glyph) {
            const unsigned char u = static_cast<unsigned char>(g);
            EXPECT_TRUE(u >= 0x20 && u != 0x7F) << "byte " << static_cast<int>(u);
        }
        // Only printable ASCII stands for itself; every other byte is drawn
        // as a character of its own, never as a raw byte from 80h up.
        if (b >= 0x21 && b <= 0x7E) {
            EXPECT_EQ(glyph, std::string(1, static_cast<char>(b)));
        } else if (b != 0x00 && b != 0x20) {
            EXPECT_GE(glyph.size(), 2u);
        }
    }
}

TEST(Cp437Test, EveryByteButTheSpacesHasItsOwnGlyph) {
    std::set<std::string_view> glyphs;
    for (int b = 0; b < 256; ++b) glyphs.insert(Cp437Glyph(static_cast<unsigned char>(b)));
    EXPECT_EQ(glyphs.size(), 255u);   // 00h and 20h are both a space
}

TEST(Cp437Test, ReadableTexts) {
    struct Case {
        std::string bytes;
        std::string dosName;   // Cp437Readable
        std::string hostName;  // Utf8Readable
    };
    const Case cases[] = {
        {"SITE\\LISTS", "SITE\\LISTS", "SITE\\LISTS"},
        {"M\x9aSIK\x01", "M\u00dcSIK\u263a", "M\u00dcSIK\u263a"},
        {"M\xc3\x9cSIK", "M\u251c\u00a3SIK", "M\u00dcSIK"},            // UTF-8 kept in a host name only
        {"a\x1b[2Jb\x7f", "a\u2190[2Jb\u2302", "a\u2190[2Jb\u2302"},  // no escape reaches the terminal
        {"\xc2\x9b" "1m", "\u252c\u00a21m", "\u252c\u00a21m"},         // nor a C1 control in UTF-8
        {"\xe2\x94", "\u0393\u00f6", "\u0393\u00f6"},                  // a cut UTF-8 character
        {"\xe0\x82\xa0", "\u03b1\u00e9\u00e1", "\u03b1\u00e9\u00e1"},   // an overlong one
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(Cp437Readable(c.bytes), c.dosName);
        EXPECT_EQ(Utf8Readable(c.bytes), c.hostName);
    }
}

// UTF-8 back to the bytes whose glyphs its characters are: every high byte
// returns to itself, and a text with a character code page 437 lacks, or
// that is not UTF-8, has none.
TEST(Cp437Test, Utf8TextsBackToTheirBytes) {
    for (int b = 0x80; b < 0x100; ++b) {
        const std::string byte(1, static_cast<char>(b));
        EXPECT_EQ(Cp437FromUtf8(Cp437Readable(byte)), byte) << b;
    }
    EXPECT_EQ(Cp437FromUtf8("C:\\M\u00dcSIK\\\u00e4\u00c4 \u2502"), "C:\\M\x9aSIK\\\x84\x8e \xb3");
    EXPECT_EQ(Cp437FromUtf8("\x01\x7f"), "\x01\x7f");   // ASCII, controls included, as it is
    for (const char* none : {"\u0141\u00f3d\u017a", "\u20ac", "\xc3", "\x9a", "\xef\xbb\xbf"}) {
        EXPECT_EQ(Cp437FromUtf8(none), std::nullopt) << none;
    }
}

// Text a UTF-8 editor may have saved: valid UTF-8 with a character beyond
// ASCII. Plain ASCII, code page 437 bytes and broken or overlong sequences
// are not.
TEST(Cp437Test, Utf8BeyondAscii) {
    const struct {
        const char* bytes;
        bool utf8;
    } cases[] = {
        {"C:\\BBS\\M\u00dcSIK", true}, {"\u2502 lists", true},   {"\U0001F600", true},
        {"C:\\BBS\\LISTS", false},      {"", false},               {"M\x9aSIK", false},
        {"M\xc3", false},                 {"\xc0\x80", false},       {"\xed\xa0\x80", false},
        {"\xc3\x9c\x9a", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsUtf8BeyondAscii(c.bytes), c.utf8) << c.bytes;
}

}  // namespace

// A byte from 80h up is found wherever it stands, in names of any length
// (eight bytes are looked at together, then the rest one by one).
TEST(Cp437NamesTest, HighBytesAreFoundAtEveryPosition) {
    for (std::size_t length = 0; length <= 17; ++length) {
        const std::string plain(length, 'a');
        EXPECT_FALSE(HoldsHighBytes(plain)) << length;
        for (std::size_t at = 0; at < length; ++at) {
            std::string name = plain;
            name[at] = '\x9A';
            EXPECT_TRUE(HoldsHighBytes(name)) << length << " " << at;
        }
    }
    EXPECT_FALSE(HoldsHighBytes(std::string("\x7F\x01 ~", 4)));
}
