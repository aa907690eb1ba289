// The purge of old lists in process, where the host's permissions make a
// list read-only for an unprivileged user.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "catalogue/cd_list_files.h"
#include "host/names.h"
#include "support/scratch_dir.h"
#include "support/unprivileged.h"

namespace {

// Several lists share the pattern cd1*.lst, and the one the purge meets
// first is read-only: the purge passes over it and deletes the others.
TEST(PurgeOldLists, GoesOnPastAReadOnlyList) {
    ScratchDir root;
    ::setenv("DOS_DRIVE_C", root.path().c_str(), 1);
    const std::string lists = root.MakeDir("LISTS");
    for (const char* name : {"cd1.lst", "cd10.lst", "cd11.lst", "cd12.lst", "cd19.lst"}) {
        root.WriteFile(std::string("LISTS/") + name, "1\r\n");
    }
    GiveToUnprivileged(root.path().c_str());
    GiveToUnprivileged(lists.c_str());
    const std::vector<std::string> order = NamesInDirectory(lists);
    ASSERT_EQ(order.size(), 5u);
    for (const std::string& name : order) GiveToUnprivileged((lists + "/" + name).c_str());
    ASSERT_EQ(::chmod((lists + "/" + order.front()).c_str(), 0444), 0);

    const int status = RunUnprivileged([] {
        PurgeOldLists("C:\\LISTS");
        return 0;
    });
    ::unsetenv("DOS_DRIVE_C");
    ASSERT_EQ(status, 0) << "cannot run as user " << UnprivilegedId;
    EXPECT_EQ(NamesInDirectory(lists), std::vector<std::string>{order.front()});
}

}  // namespace
