// The words of the error numbers.
#include "dos/error_words.h"

#include <gtest/gtest.h>

namespace {

// Checks the exact text for five known error numbers, then the one fallback word for numbers
// without their own.
TEST(ErrorWordsTest, NumbersOfTheReportInWords) {
    EXPECT_EQ(ErrorWords(53), "file not found");
    EXPECT_EQ(ErrorWords(76), "path not found");
    EXPECT_EQ(ErrorWords(75), "access denied");
    EXPECT_EQ(ErrorWords(61), "disk full");
    EXPECT_EQ(ErrorWords(5), "service lacks what it needs");
    // 54 directly follows the known 53, while 0 and -3 lie below every number named above, so
    // neighbours and negatives must also reach the fallback.
    for (int unknown : {0, 1, 54, 71, 255, -3}) {
        SCOPED_TRACE(unknown);
        EXPECT_EQ(ErrorWords(unknown), "error");
    }
}

}  // namespace
