// List names, in process.
#include <gtest/gtest.h>

#include "catalogue/cd_list_files.h"

namespace {

TEST(ListFileName, JoinsTheDirectoryAsConfigured) {
    struct Case {
        const char* listDir;
        int cd;
        const char* name;
    };
    const Case cases[] = {
        {"C:\\SITE\\LISTS", 7, "C:\\SITE\\LISTS\\cd7.lst"},
        {"C:\\SITE\\LISTS", 1234, "C:\\SITE\\LISTS\\cd1234.lst"},
        {"C:\\LISTS\\", 1, "C:\\LISTS\\\\cd1.lst"},
        {"C:\\LISTS ", 9999, "C:\\LISTS \\cd9999.lst"},
        {"", 3, "\\cd3.lst"},
    };
    for (const Case& c : cases) EXPECT_EQ(ListFileName(c.listDir, c.cd), c.name);
}

}  // namespace
