// List names, in process.
#include <gtest/gtest.h>

#include <string_view>
#include <utility>

#include "catalogue/cd_list_files.h"
#include "dos/error_stop.h"
#include "host/error_numbers.h"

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

// Names one after another: each holds its own number alone, whether the
// last had more digits or fewer.
TEST(ListFileNames, EachNameHoldsItsOwnNumberAlone) {
    ListFileNames names("C:\\L");
    for (const auto& [cd, expected] : {std::pair{9999, "C:\\L\\cd9999.lst"}, std::pair{7, "C:\\L\\cd7.lst"},
                                       std::pair{12, "C:\\L\\cd12.lst"}, std::pair{-3, "C:\\L\\cd-3.lst"}}) {
        EXPECT_EQ(names.Of(cd), expected);
    }
}

// A name past MaxTextLength ends the run with 15; one of exactly that many
// bytes is made.
TEST(ListFileNames, ANameTooLongEndsTheRun) {
    const Text listDir(MaxTextLength - std::string_view("\\cd1.lst").size(), 'D');
    ListFileNames names(listDir);
    EXPECT_EQ(names.Of(9).size(), MaxTextLength);
    try {
        names.Of(10);
        ADD_FAILURE() << "the run did not end";
    } catch (const RunEnded& end) {
        EXPECT_EQ(end.errorNumber, ErrStringTooLong);
    }
}

}  // namespace
