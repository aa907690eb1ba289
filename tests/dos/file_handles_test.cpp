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
    // data.bin holding "0123456789", open for reading and writing at 3.
    FileHandle OpenDataAtThree() {
        site_.WriteFile("data.bin", "0123456789");
        const OpenOutcome opened = OpenExistingFile(PathOf("data.bin"), FileAccess::ReadWrite);
        EXPECT_EQ(opened.error, 0);
        char bytes[3];
        EXPECT_EQ(ReadHandle(opened.handle, bytes, 3).count, 3u);
        return opened.handle;
    }
    TestSite site_;
};

// The file ends at the handle's position and the handle is free again: the
// next open takes its number.
TEST_F(FileHandlesTest, CutAndCloseEndsTheFileAtItsPositionAndFreesTheHandle) {
    const FileHandle read = OpenDataAtThree();
    CutAndCloseFile(read);
    EXPECT_FALSE(IsOpenHandle(read));
    EXPECT_EQ(site_.ReadFile("data.bin"), "012");

    // Emptied and written from its start: its bytes stay as written.
    const OpenOutcome list = CreateOrEmptyFile(PathOf("data.bin"));
    ASSERT_EQ(list.error, 0);
    EXPECT_EQ(list.handle, read);
    ASSERT_EQ(WriteHandle(list.handle, "ab", 2), 0);
    CutAndCloseFile(list.handle);
    EXPECT_FALSE(IsOpenHandle(list.handle));
    EXPECT_EQ(site_.ReadFile("data.bin"), "ab");

    CutAndCloseFile(77);   // not open: ignored
}

// The last write, the cut and the close in one step: a written handle ends
// at its position and is free; a refused write leaves it open.
TEST_F(FileHandlesTest, WriteCutAndCloseEndsTheFileAfterTheWrite) {
    const FileHandle file = OpenDataAtThree();
    EXPECT_EQ(WriteCutAndClose(file, "ab", 2), 0);
    EXPECT_FALSE(IsOpenHandle(file));
    EXPECT_EQ(site_.ReadFile("data.bin"), "012ab");

    const OpenOutcome reading = OpenExistingFile(PathOf("data.bin"), FileAccess::Read);
    ASSERT_EQ(reading.error, 0);
    EXPECT_EQ(WriteCutAndClose(reading.handle, "x", 1), ErrAccessDenied);
    EXPECT_TRUE(IsOpenHandle(reading.handle));
    EXPECT_EQ(site_.ReadFile("data.bin"), "012ab");
    EXPECT_EQ(WriteCutAndClose(77, "x", 1), ErrBadFileNumber);
}

// A table made while another is alive is a run's own: its handles count from
// 1, the table before it is hidden until its end, and then back as it was.
TEST_F(FileHandlesTest, ATableOfItsOwnHidesTheOneBeforeItUntilItsEnd) {
    const FileHandle outer = OpenDataAtThree();
    site_.WriteFile("other.bin", "xyz");
    {
        HandleTableOfRun table;
        EXPECT_FALSE(IsOpenHandle(outer));
        const OpenOutcome inner = OpenExistingFile(PathOf("other.bin"), FileAccess::Read);
        ASSERT_EQ(inner.error, 0);
        EXPECT_EQ(inner.handle, 1);
        char byte = 0;
        EXPECT_EQ(ReadHandle(inner.handle, &byte, 1).count, 1u);
        EXPECT_EQ(byte, 'x');
    }
    ASSERT_TRUE(IsOpenHandle(outer));
    char rest[10];
    const ReadOutcome read = ReadHandle(outer, rest, sizeof rest);
    EXPECT_EQ(std::string(rest, read.count), "3456789");
    EXPECT_FALSE(IsOpenHandle(outer + 1));
}

}  // namespace
