// The store's access fallback where the host's permissions refuse writing:
// FAREA.DAT read-only for an unprivileged user opens for reading only, and
// one that user may not read at all ends the run with the last attempt's
// error.
#include "filearea/file_area_store.h"

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "dos/error_stop.h"
#include "dos/file_handles.h"
#include "host/names.h"
#include "support/scratch_dir.h"
#include "support/site_fixture.h"
#include "support/unprivileged.h"

namespace {

constexpr std::uint32_t StoreModule = 1;

// 0 when `operation` ends the run with `error` at a store position.
int EndsWithStoreError(void (*operation)(), int error) {
    try {
        operation();
    } catch (const RunEnded& end) {
        if (end.codePosition / 65536u != StoreModule) return 2;
        return end.errorNumber == error ? 0 : 3;
    }
    return 1;
}

// Permission checks apply only to a user other than root.
TEST(FileAreaStorePermissions, OpenFallsBackToReadingOnly) {
    TestSite site;
    site.WriteDatabase({21}, "BASE");
    site.GiveToUnprivileged();
    const std::string database = site.Path("BASE/MWORK/FAREA.DAT").string();
    const std::string before = site.ReadFile("BASE/MWORK/FAREA.DAT");
    ASSERT_EQ(::chmod(database.c_str(), 0444), 0);
    SetStoreBaseDir(site.Path("BASE").string());

    const int status = RunUnprivileged([] {
        OpenAndRead(1);
        if (GetCdNumber() != 21 || RecordCount() != 1) return 10;
        CloseStore();
        return EndsWithStoreError([] { OpenWriteAndClose(1); }, 75);
    });
    ASSERT_NE(status, -1) << "cannot run as user " << UnprivilegedId;
    EXPECT_EQ(status, 0);
    EXPECT_EQ(site.ReadFile("BASE/MWORK/FAREA.DAT"), before);

    // No access at all: the failure of the last attempt ends the run.
    ASSERT_EQ(::chmod(database.c_str(), 0), 0);
    EXPECT_EQ(RunUnprivileged([] { return EndsWithStoreError([] { OpenAndRead(1); }, 75); }), 0);
}

// The snapshot opens FAREA.DAT for reading only: the close of a handle that
// may write is a "written" event to every watcher of the file (a path unit,
// a backup), though nothing was written.
TEST(FileAreaStoreWatchers, TheSnapshotTellsNoWatcherOfAWrite) {
    TestSite site;
    site.WriteDatabase({3, 4});
    SetStoreBaseDir(site.Path("BASE").string());
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, site.Path("BASE/MWORK/FAREA.DAT").c_str(), IN_CLOSE_WRITE | IN_CLOSE_NOWRITE),
              0);

    EXPECT_EQ(ReadCdNumberSnapshot().cdNumbers, (std::vector<std::int16_t>{3, 4}));

    alignas(inotify_event) char events[4096];
    const ssize_t got = ::read(watch, events, sizeof events);
    ::close(watch);
    ASSERT_GT(got, 0) << "the watch saw no close";
    for (ssize_t at = 0; at < got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(events + at);
        EXPECT_EQ(event->mask & IN_CLOSE_WRITE, 0u) << "a handle that may write was closed";
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
}

}  // namespace
