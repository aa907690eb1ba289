// The environment as the names read it for every name on a drive: each
// way a program changes its environment between two reads is seen at the
// second, as getenv would see it.
#include "host/process.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr const char* Drive = "DOS_DRIVE_P";

// The value as the host gives it, "(unset)" when it is not set; read into
// storage that held another value, as the names keep theirs.
std::string Read() {
    std::string value = "/previous/value/of/some/length";
    return HostEnvironmentVariable(Drive, &value) ? value : "(unset)";
}

class EnvironmentTest : public ::testing::Test {
protected:
    void SetUp() override { ::setenv(Drive, "/srv/one", 1); }
    void TearDown() override {
        ::unsetenv(Drive);
        for (int i = 0; i < 64; ++i) ::unsetenv(("ROMLIST_FILLER_" + std::to_string(i)).c_str());
        ::unsetenv("ROMLIST_BEFORE");
    }
};

TEST_F(EnvironmentTest, EveryChangeBetweenTwoReadsIsSeen) {
    ASSERT_EQ(Read(), "/srv/one");

    ::setenv(Drive, "/srv/two", 1);   // the entry replaced
    EXPECT_EQ(Read(), "/srv/two");

    // Entries before it removed (the array moves down) and many added (the
    // array may be moved elsewhere).
    ::unsetenv(Drive);
    ::setenv("ROMLIST_BEFORE", "x", 1);
    ::setenv(Drive, "/srv/three", 1);
    ASSERT_EQ(Read(), "/srv/three");
    ::unsetenv("ROMLIST_BEFORE");
    EXPECT_EQ(Read(), "/srv/three");
    for (int i = 0; i < 64; ++i) ::setenv(("ROMLIST_FILLER_" + std::to_string(i)).c_str(), "y", 1);
    EXPECT_EQ(Read(), "/srv/three");

    ::unsetenv(Drive);
    EXPECT_EQ(Read(), "(unset)");
    ::setenv(Drive, "", 1);
    EXPECT_EQ(Read(), "");
}

// A program may make `environ` another array; where the variable stood in
// the old one says nothing of the new one, even when that slot holds the
// same entry: an entry of the name before it is the one read.
TEST_F(EnvironmentTest, AnotherEnvironmentArrayIsSearchedAgain) {
    ::unsetenv(Drive);
    ::setenv("ROMLIST_BEFORE", "x", 1);
    ::setenv(Drive, "/srv/one", 1);   // after ROMLIST_BEFORE: not the first slot
    ASSERT_EQ(Read(), "/srv/one");
    std::vector<char*> other;
    std::size_t at = 0;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        if (std::string_view(*entry).starts_with("DOS_DRIVE_P=")) at = other.size();
        other.push_back(*entry);
    }
    ASSERT_GT(at, 0u);
    static char first[] = "DOS_DRIVE_P=/srv/first";
    other[0] = first;
    other.push_back(nullptr);
    char** const saved = environ;
    environ = other.data();
    const std::string read = Read();
    environ = saved;
    EXPECT_EQ(read, "/srv/first");
}

TEST_F(EnvironmentTest, AStringPutIntoTheEnvironmentIsReadAsItNowStands) {
    static char entry[] = "DOS_DRIVE_P=/srv/aaa";
    ASSERT_EQ(::putenv(entry), 0);
    ASSERT_EQ(Read(), "/srv/aaa");
    entry[sizeof entry - 2] = 'b';   // changed in place: the environment changes with it
    EXPECT_EQ(Read(), "/srv/aab");
    entry[3] = 'X';   // no longer that variable
    EXPECT_EQ(Read(), "(unset)");
    entry[3] = '_';
    ::unsetenv(Drive);
}

TEST_F(EnvironmentTest, AVariableWhoseNameOnlyBeginsTheSameIsAnother) {
    ::unsetenv(Drive);
    ::setenv("DOS_DRIVE_PX", "/srv/other", 1);
    EXPECT_EQ(Read(), "(unset)");
    ::setenv(Drive, "/srv/mine", 1);
    EXPECT_EQ(Read(), "/srv/mine");
    ::unsetenv("DOS_DRIVE_PX");
}

}  // namespace
