// The store's sharing on Windows: FAREA.DAT is opened with every sharing
// right, so it is read (and written) while the database program holds it
// open for writing; a holder that denies writing leaves the store its read
// fallback; one that denies everything ends the run with 70.
#include "filearea/file_area_store.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <vector>

#include "dos/error_stop.h"
#include "dos/file_handles.h"
#include "dos/file_handles_testing.h"
#include "support/site_fixture.h"

namespace {

// Another program's handle on FAREA.DAT, with the access and sharing given.
class OtherHandle {
public:
    OtherHandle(const std::filesystem::path& path, DWORD access, DWORD share)
        : handle_(::CreateFileW(path.c_str(), access, share, nullptr, OPEN_EXISTING, 0, nullptr)) {}
    ~OtherHandle() {
        if (IsOpen()) ::CloseHandle(handle_);
    }
    OtherHandle(const OtherHandle&) = delete;
    OtherHandle& operator=(const OtherHandle&) = delete;

    bool IsOpen() const { return handle_ != INVALID_HANDLE_VALUE; }
    // Writes a record's CdNumber (little-endian) in place.
    bool WriteCdNumber(RecordNumber n, std::int16_t cd) {
        const auto bits = static_cast<std::uint16_t>(cd);
        const char bytes[2] = {static_cast<char>(bits & 0xFF), static_cast<char>(bits >> 8)};
        OVERLAPPED at{};
        at.Offset = static_cast<DWORD>((n - 1) * RecordLength + CdNumberField.offset);
        DWORD written = 0;
        return ::WriteFile(handle_, bytes, 2, &written, &at) && written == 2;
    }

private:
    HANDLE handle_;
};

std::optional<RunEnded> EndOf(void (*operation)()) {
    try {
        operation();
    } catch (const RunEnded& end) {
        return end;
    }
    return std::nullopt;
}

class StoreSharingTest : public ::testing::Test {
protected:
    void SetUp() override {
        site_.WriteDatabase({5, 6});
        SetStoreBaseDir(site_.Path("BASE").string());
    }
    std::filesystem::path Database() const { return site_.Path("BASE/MWORK/FAREA.DAT"); }

    TestSite site_;
};

TEST_F(StoreSharingTest, ReadAndWrittenWhileAnotherProgramWritesIt) {
    OtherHandle writer(Database(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
    ASSERT_TRUE(writer.IsOpen());

    EXPECT_EQ(ReadCdNumberSnapshot().cdNumbers, (std::vector<std::int16_t>{5, 6}));
    OpenAndRead(2);
    EXPECT_EQ(GetCdNumber(), 6);
    ASSERT_TRUE(writer.WriteCdNumber(1, 9));   // the other program writes meanwhile
    ReadRecord(1);
    EXPECT_EQ(GetCdNumber(), 9);
    CloseStore();

    // The store's own handle may write as well: it was not cut to reading.
    SetCdNumber(7);
    OpenWriteAndClose(2);
    OpenReadAndClose(2);
    EXPECT_EQ(GetCdNumber(), 7);
}

TEST_F(StoreSharingTest, AHolderThatDeniesWritingLeavesReadingOnly) {
    OtherHandle reader(Database(), GENERIC_READ, FILE_SHARE_READ);
    ASSERT_TRUE(reader.IsOpen());

    OpenAndRead(2);
    EXPECT_EQ(GetCdNumber(), 6);
    EXPECT_EQ(RecordCount(), 2);
    CloseStore();
    const std::optional<RunEnded> write = EndOf([] { OpenWriteAndClose(1); });
    ASSERT_TRUE(write.has_value());
    EXPECT_EQ(write->errorNumber, 75);
    EXPECT_EQ(write->codePosition / 65536u, 1u);
}

TEST_F(StoreSharingTest, AHolderThatDeniesEverythingIsASharingViolation) {
    OtherHandle exclusive(Database(), GENERIC_READ, 0);
    ASSERT_TRUE(exclusive.IsOpen());

    const std::optional<RunEnded> end = EndOf([] { OpenAndRead(1); });
    ASSERT_TRUE(end.has_value());
    EXPECT_EQ(end->errorNumber, 70);
    EXPECT_EQ(end->codePosition / 65536u, 1u);
}

// While the run's snapshot holds FAREA.DAT, the database program may still
// open it for writing without sharing writing: the snapshot's handle does
// not write.
std::filesystem::path heldDatabase;
bool otherOpenedWhileHeld = false;

TEST_F(StoreSharingTest, TheSnapshotLeavesTheDatabaseProgramItsOwnWriteHandle) {
    heldDatabase = Database();
    otherOpenedWhileHeld = false;
    SetReadHook([] {
        OtherHandle writer(heldDatabase, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ);
        otherOpenedWhileHeld = otherOpenedWhileHeld || writer.IsOpen();
    });
    const std::vector<std::int16_t> cds = ReadCdNumberSnapshot().cdNumbers;
    SetReadHook(nullptr);
    EXPECT_EQ(cds, (std::vector<std::int16_t>{5, 6}));
    EXPECT_TRUE(otherOpenedWhileHeld);
}

}  // namespace
