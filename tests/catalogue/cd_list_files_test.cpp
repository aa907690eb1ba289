// List names, in process.
#include <gtest/gtest.h>

#include <tuple>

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

// The kept name holds the new name alone, whether the last was longer or
// shorter.
TEST(ListFileName, TheKeptNameIsReplacedWhole) {
    Text name = "C:\\AN\\EARLIER\\AND\\LONGER\\LIST\\DIRECTORY\\cd1.lst";
    for (const auto& [dir, cd, expected] : {std::tuple{"C:\\L", 9999, "C:\\L\\cd9999.lst"},
                                            std::tuple{"C:\\L", 7, "C:\\L\\cd7.lst"},
                                            std::tuple{"C:\\LISTS\\LONGER", 12, "C:\\LISTS\\LONGER\\cd12.lst"}}) {
        ListFileName(dir, cd, &name);
        EXPECT_EQ(name, expected);
    }
}

}  // namespace
