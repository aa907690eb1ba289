// The handle table's cut and close in one step, over real files.
#include <gtest/gtest.h>

#include <string>

#include "dos/file_handles.h"
#include "host/error_numbers.h"
#include "support/site_fixture.h"

namespace {

class FileHandlesTest : public ::testing::Test {
protected:
    void TearDown() override { CloseAllFiles(); }
    std::string PathOf(const std::string& name) const { return site_.Path(name).string(); }
    TestSite site_;
};

// The file ends at the handle's position and the handle is free again: the
// next open takes its number.
TEST_F(FileHandlesTest, CutAndCloseEndsTheFileAtItsPositionAndFreesTheHandle) {
    site_.WriteFile("data.bin", "0123456789");
    const OpenOutcome read = OpenExistingFile(PathOf("data.bin"), FileAccess::ReadWrite);
    ASSERT_EQ(read.error, 0);
    char bytes[3];
    ASSERT_EQ(ReadHandle(read.handle, bytes, 3).count, 3u);
    CutAndCloseFile(read.handle);
    EXPECT_FALSE(IsOpenHandle(read.handle));
    EXPECT_EQ(site_.ReadFile("data.bin"), "012");

    // Emptied and written from its start: its bytes stay as written.
    const OpenOutcome list = CreateOrEmptyFile(PathOf("data.bin"));
    ASSERT_EQ(list.error, 0);
    EXPECT_EQ(list.handle, read.handle);
    ASSERT_EQ(WriteHandle(list.handle, "ab", 2), 0);
    CutAndCloseFile(list.handle);
    EXPECT_FALSE(IsOpenHandle(list.handle));
    EXPECT_EQ(site_.ReadFile("data.bin"), "ab");

    CutAndCloseFile(77);   // not open: ignored
}

// The last write, the cut and the close in one step: a written handle ends
// at its position and is free; a refused write leaves it open.
TEST_F(FileHandlesTest, WriteCutAndCloseEndsTheFileAfterTheWrite) {
    site_.WriteFile("data.bin", "0123456789");
    const OpenOutcome file = OpenExistingFile(PathOf("data.bin"), FileAccess::ReadWrite);
    ASSERT_EQ(file.error, 0);
    char bytes[3];
    ASSERT_EQ(ReadHandle(file.handle, bytes, 3).count, 3u);
    EXPECT_EQ(WriteCutAndClose(file.handle, "ab", 2), 0);
    EXPECT_FALSE(IsOpenHandle(file.handle));
    EXPECT_EQ(site_.ReadFile("data.bin"), "012ab");

    const OpenOutcome reading = OpenExistingFile(PathOf("data.bin"), FileAccess::Read);
    ASSERT_EQ(reading.error, 0);
    EXPECT_EQ(WriteCutAndClose(reading.handle, "x", 1), ErrAccessDenied);
    EXPECT_TRUE(IsOpenHandle(reading.handle));
    EXPECT_EQ(site_.ReadFile("data.bin"), "012ab");
    EXPECT_EQ(WriteCutAndClose(77, "x", 1), ErrBadFileNumber);
}

}  // namespace
