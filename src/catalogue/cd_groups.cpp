// Grouping a snapshot's records by CD with a counting sort.
#include "catalogue/cd_groups.h"

namespace {

// A record's slot: its CD, or 0 for a number outside 1..cdCount. Without a
// branch, as every record takes it twice.
std::size_t SlotOf(std::int16_t cd, std::uint32_t cdCount) {
    return static_cast<std::uint32_t>(cd - 1) < cdCount ? static_cast<std::size_t>(cd) : 0;
}

}  // namespace

CdGroups GroupByCd(std::span<const std::int16_t> cdNumbers, int cdCount) {
    const std::uint32_t cds = cdCount > 0 ? static_cast<std::uint32_t>(cdCount) : 0;
    CdGroups groups;
    std::vector<std::uint32_t>& start = groups.start;
    start.assign(static_cast<std::size_t>(cds) + 1, 0);

    // Count each slot's records, then make start[cd] the first place of CD
    // cd; the records of slot 0 go after those of every CD.
    for (const std::int16_t cd : cdNumbers) ++start[SlotOf(cd, cds)];
    const std::uint32_t outside = start[0];
    std::uint32_t total = 0;
    for (std::size_t cd = 1; cd < start.size(); ++cd) {
        const std::uint32_t count = start[cd];
        start[cd] = total;
        total += count;
    }
    start[0] = total;
    // Placing the records moves each start[cd] to the end of CD cd, which is
    // where RecordsOf looks for it; start[0] then goes back to 0, the start
    // of CD 1, and the records of no CD are cut off.
    groups.records.resize(static_cast<std::size_t>(total) + outside);
    std::int32_t* records = groups.records.data();
    std::uint32_t* place = start.data();
    for (std::size_t i = 0; i < cdNumbers.size(); ++i)
        records[place[SlotOf(cdNumbers[i], cds)]++] = static_cast<std::int32_t>(i + 1);
    start[0] = 0;
    groups.records.resize(total);
    return groups;
}
