// The word-at-a-time byte compare: for every length up to a few words, the
// same bytes are equal and one byte changed anywhere, or one more byte, is
// not.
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

}  // namespace
