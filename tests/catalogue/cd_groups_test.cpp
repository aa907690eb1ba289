// Grouping snapshot records by CD.
#include <gtest/gtest.h>

#include "catalogue/cd_groups.h"

namespace {

std::vector<std::int32_t> Of(const CdGroups& groups, int cd) {
    auto records = groups.RecordsOf(cd);
    return {records.begin(), records.end()};
}

TEST(CdGroups, EachCdGetsItsRecordsAscendingAndOthersNone) {
    const std::vector<std::int16_t> cds = {0, 2, 2, 3, 7, -2, 2, 32767, 3, 1};
    CdGroups groups = GroupByCd(cds, 3);
    EXPECT_EQ(Of(groups, 1), (std::vector<std::int32_t>{10}));
    EXPECT_EQ(Of(groups, 2), (std::vector<std::int32_t>{2, 3, 7}));
    EXPECT_EQ(Of(groups, 3), (std::vector<std::int32_t>{4, 9}));
    EXPECT_EQ(groups.records.size(), 6u);   // records on CDs 0, -2, 7, 32767 are in no group

    // Records of no CD after those of the last CD take nothing of its place.
    const std::vector<std::int16_t> last = {2, 2, 2, 0};
    groups = GroupByCd(last, 2);
    EXPECT_EQ(Of(groups, 2), (std::vector<std::int32_t>{1, 2, 3}));
}

TEST(CdGroups, EmptySnapshotAndEmptyCds) {
    CdGroups groups = GroupByCd({}, 4);
    for (int cd = 1; cd <= 4; ++cd) EXPECT_TRUE(Of(groups, cd).empty());
    const std::vector<std::int16_t> cds = {4, 4};
    groups = GroupByCd(cds, 4);
    EXPECT_TRUE(Of(groups, 1).empty());
    EXPECT_TRUE(Of(groups, 3).empty());
    EXPECT_EQ(Of(groups, 4), (std::vector<std::int32_t>{1, 2}));
}

}  // namespace
