// Grouping a snapshot's records by CD with a counting sort.
#include "catalogue/cd_groups.h"

CdGroups GroupByCd(std::span<const std::int16_t> cdNumbers, int cdCount) {
    CdGroups groups;
    if (cdCount < 0) cdCount = 0;
    groups.start.assign(static_cast<std::size_t>(cdCount) + 1, 0);

    // Count each CD's records in start[cd], then make start[cd] the first
    // slot of CD cd.
    std::vector<std::uint32_t>& start = groups.start;
    for (std::int16_t cd : cdNumbers)
        if (cd >= 1 && cd <= cdCount) ++start[cd];
    std::uint32_t total = 0;
    for (std::size_t cd = 1; cd < start.size(); ++cd) {
        std::uint32_t count = start[cd];
        start[cd] = total;
        total += count;
    }
    // Placing the records moves each start[cd] to the end of CD cd, which is
    // where RecordsOf looks for it; start[0] stays 0, the start of CD 1.
    groups.records.resize(total);
    for (std::size_t i = 0; i < cdNumbers.size(); ++i) {
        std::int16_t cd = cdNumbers[i];
        if (cd >= 1 && cd <= cdCount) groups.records[start[cd]++] = static_cast<std::int32_t>(i + 1);
    }
    return groups;
}
