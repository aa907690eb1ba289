// Code positions: a module and slot by the source file below the checkout,
// whatever folder the checkout itself lives in.
#include "dos/code_position.h"

#include <gtest/gtest.h>

namespace {

TEST(CodePosition, FileBelowTheCheckoutDecidesModuleAndSlot) {
    const struct {
        const char* file;
        std::uint32_t position;
    } cases[] = {
        {"/home/op/romlist/src/catalogue/catalogue_run.cpp", 4096 + 42},
        {"/home/op/romlist/src/filearea/file_area_store.cpp", 65536 + 4096 + 42},
        {"C:\\build\\romlist\\src/catalogue/cd_list_files.cpp", 3 * 4096 + 42},
        {"src/catalogue/site_config.cpp", 2 * 4096 + 42},
        // A checkout below folders named like the program's own.
        {"/srv/filearea/romlist/src/catalogue/catalogue_run.cpp", 4096 + 42},
        {"/srv/filearea/romlist/tests/filearea/file_area_store_test.cpp", 42},
        {"/srv/src/catalogue/romlist/src/dos/console.cpp", 42},
        // Only a whole path component names a file.
        {"/x/mysrc/filearea/file_area_store.cpp", 42},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(CodePositionAt(c.file, 42), c.position);
    }
}

TEST(CodePosition, LineIsNeverZeroWithinItsSlot) {
    EXPECT_EQ(CodePositionAt("src/catalogue/catalogue_run.cpp", 4096), 4096u + 1);
    EXPECT_EQ(CodePositionAt("src/catalogue/catalogue_run.cpp", 4097), 4096u + 1);
    EXPECT_EQ(CodePositionAt("elsewhere.cpp", 0), 1u);
}

}  // namespace
