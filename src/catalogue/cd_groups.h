// The records of a snapshot grouped by CD in one pass, so that each CD's
// list takes time in proportion to its own records.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

struct CdGroups {
    // Record numbers of CD c are records[start[c - 1] .. start[c]), ascending.
    std::vector<std::uint32_t> start;     // CdCount + 1 entries
    std::vector<std::int32_t> records;
    std::span<const std::int32_t> RecordsOf(int cd) const {
        return {records.data() + start[cd - 1], records.data() + start[cd]};
    }
};

// Groups records 1..cdNumbers.size() by their CD number; numbers outside
// 1..cdCount belong to no group. A counting sort: linear in records + CDs.
CdGroups GroupByCd(std::span<const std::int16_t> cdNumbers, int cdCount);
