// ASCII case as names are compared ignoring it, the word-at-a-time compare
// against the byte rule: at every length and position, a letter in the other
// case is the same, and any byte next to the letters ("@", "[", "`", "{")
// or from 80h up is only itself.
#include "host/ascii_case.h"

#include <gtest/gtest.h>

#include <string>

namespace {

bool SameByTheByteRule(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
    }
    return true;
}

TEST(AsciiCaseTest, EveryByteAtEveryPositionFoldsAsTheByteRuleSays) {
    const std::string base = "cd1234.lst-and-a-longer-tail";
    for (std::size_t size = 1; size <= 20; ++size) {
        const std::string name = base.substr(0, size);
        for (std::size_t at = 0; at < size; ++at) {
            for (int byte = 0; byte < 256; ++byte) {
                // The byte against itself with its 20h bit changed (its other
                // case, when it is a letter) and against a fixed letter.
                std::string subject = name;
                subject[at] = static_cast<char>(byte);
                for (const char otherByte : {static_cast<char>(byte ^ 0x20), 'Q'}) {
                    std::string other = name;
                    other[at] = otherByte;
                    SCOPED_TRACE("byte " + std::to_string(byte) + " against " + std::to_string(otherByte & 0xFF) +
                                 " at " + std::to_string(at) + " of " + std::to_string(size));
                    ASSERT_EQ(SameIgnoringAsciiCase(subject, other), SameByTheByteRule(subject, other));
                    ASSERT_EQ(StartsIgnoringAsciiCase(other + "x", subject), SameByTheByteRule(subject, other));
                }
            }
        }
    }
}

TEST(AsciiCaseTest, LengthsDecideFirst) {
    EXPECT_TRUE(SameIgnoringAsciiCase("", ""));
    EXPECT_FALSE(SameIgnoringAsciiCase("CD1.LST", "cd1.lst "));
    EXPECT_TRUE(StartsIgnoringAsciiCase("CD1.LST", ""));
    EXPECT_FALSE(StartsIgnoringAsciiCase("CD1", "cd1.lst"));
    EXPECT_TRUE(StartsIgnoringAsciiCase("CD1234.LST", "cd12"));
}

}  // namespace
