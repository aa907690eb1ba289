// The trim and join rules for texts.
#include <gtest/gtest.h>

#include <source_location>
#include <string>

#include "dos/code_position.h"
#include "dos/console.h"
#include "dos/error_stop.h"
#include "dos/text.h"
#include "support/screen_model.h"

namespace {

using namespace std::string_literals;

// Checks trimming by a table of texts and joining by lengths around the longest text. The trim
// tests call plain functions and need no set-up, while the join tests run with a screen model as
// console back end, because a join that is too long ends the run with an error.
TEST(TrimTest, SetTrimsRemoveSetBytesFromTheirEndOnly) {
    struct Case {
        std::string text, set, left, right;
    };
    // Each row trims the same text once from each side, never both at once. A set is a group of
    // bytes and not a sequence: with "yx", the text "xyxAyx" loses x, y and x on the left, or x
    // and y on the right, and stops at A.
    const Case cases[] = {
        {"\n\nB\n\n", "\n", "B\n\n", "\n\nB"},
        {"\nA\nB\n", "\n", "A\nB\n", "\nA\nB"},
        {"abc", "", "abc", "abc"},                    // empty set: unchanged
        {"", "\n", "", ""},                           // empty text
        {"\n\n\n", "\n", "", ""},                     // only set bytes
        {" \t5\t ", " ", "\t5\t ", " \t5\t"},          // a tab is no space
        {"xyxAyx", "yx", "Ayx", "xyxA"},              // any byte of the set
        {"\0\0A\0"s, "\0"s, "A\0"s, "\0\0A"s},        // NUL is a byte like any
        {"\xff" "A\xff", "\xff", "A\xff", "\xff" "A"},
        {"  12", " ", "12", "  12"},
        {"Aa", "a", "Aa", "A"},                       // no case folding
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text) + " set " + testing::PrintToString(c.set));
        EXPECT_EQ(TrimSetLeft(c.text, c.set), c.left);
        EXPECT_EQ(TrimSetRight(c.text, c.set), c.right);
    }
}

TEST(TrimTest, TrimSpacesLeftRemovesLeadingSpacesOnly) {
    EXPECT_EQ(TrimSpacesLeft("   12"), "12");
    EXPECT_EQ(TrimSpacesLeft("\t 5"), "\t 5");
    EXPECT_EQ(TrimSpacesLeft(" 1 "), "1 ");
    EXPECT_EQ(TrimSpacesLeft("   "), "");
    EXPECT_EQ(TrimSpacesLeft(""), "");
    EXPECT_EQ(TrimSpacesLeft("-5"), "-5");
}

// The back end points at a member, so TearDown must remove it before the fixture goes.
class JoinTextTest : public ::testing::Test {
protected:
    void SetUp() override { SetConsoleBackEnd(&screen_); }
    void TearDown() override { SetConsoleBackEnd(nullptr); }
    ScreenModel screen_{80, 25};
};

TEST_F(JoinTextTest, JoinsBytesUpToTheLongestText) {
    EXPECT_EQ(JoinText("C:\\SITE", "\\cd1.lst"), "C:\\SITE\\cd1.lst");
    EXPECT_EQ(JoinText("", ""), "");
    EXPECT_EQ(JoinText("a\0"s, "\0b"s), "a\0\0b"s);
    const std::string half(MaxTextLength / 2, 'x');
    // Taken as the remainder, not as a second half, so that the two sizes add up to the limit even
    // if it is odd.
    const std::string rest(MaxTextLength - half.size(), 'y');
    EXPECT_EQ(JoinText(half, rest), half + rest);
    EXPECT_EQ(JoinText(std::string(MaxTextLength, 'z'), ""), std::string(MaxTextLength, 'z'));
}

TEST_F(JoinTextTest, LongerThanTheLongestTextIsError15AtTheCallSite) {
    const std::string half(MaxTextLength / 2, 'x');
    // One byte more than the remainder, the smallest join that must fail.
    const std::string rest(MaxTextLength - half.size() + 1, 'y');
    const std::source_location where = std::source_location::current();
    try {
        JoinText(half, rest, where);
        // A join that returned would otherwise pass unnoticed, as the checks sit in the catch
        // block.
        ADD_FAILURE() << "the join of " << half.size() + rest.size() << " bytes went on";
    } catch (const RunEnded& end) {
        EXPECT_EQ(end.errorNumber, 15);
        EXPECT_EQ(end.codePosition, CodePositionOf(where));
    }
}

}  // namespace
