// The word-at-a-time byte compare: for every length up to a few words, the
// same bytes are equal and one byte changed anywhere, or one more byte, is
// not. Kept strings written over: each holds exactly what it was given last.
#include "host/byte_words.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(SameBytesTest, OneByteChangedAnywhereInAnyLengthIsSeen) {
    const std::string text = "C:/srv/bbs/lists/cd1234.lst and more";
    for (std::size_t size = 0; size <= 24; ++size) {
        SCOPED_TRACE(size);
        const std::string a = text.substr(0, size);
        std::string b = a;   // its own storage: not the same bytes by address
        EXPECT_TRUE(SameBytes(a, b));
        EXPECT_FALSE(SameBytes(a, a + "x"));
        for (std::size_t at = 0; at < size; ++at) {
            b[at] ^= 0x20;
            EXPECT_FALSE(SameBytes(a, b)) << "byte " << at;
            b[at] ^= 0x20;
        }
    }
}

// One string written over and over with texts that grow, shrink, are empty
// and come in two parts: it holds each text whole and nothing of the one
// before (a long text after a short one, a short after a long).
TEST(AssignBytesTest, AKeptStringHoldsExactlyTheLastBytesGiven) {
    const struct {
        std::string_view first;
        std::string_view second;
    } steps[] = {
        {"cd1.lst", ""},
        {"/srv/bbs/lists/", "cd1234.lst"},   // past the short-string storage
        {"cd9.lst", ""},                      // shorter than what it held
        {"", ""},
        {"", "only the second"},
        {std::string_view("a\0b", 3), "c"},  // a NUL among the bytes is a byte
        {"/srv/bbs/lists/", "cd10.lst"},
    };
    std::string kept = "what it held before";
    for (const auto& step : steps) {
        const std::string expected = std::string(step.first) + std::string(step.second);
        AssignBytes(kept, step.first, step.second);
        EXPECT_EQ(kept, expected);
        EXPECT_EQ(kept.size(), expected.size());
        EXPECT_EQ(kept.c_str()[kept.size()], '\0');   // still a C string for the host's calls
    }
}

}  // namespace
