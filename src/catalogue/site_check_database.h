// The site check of FAREA.DAT: where the base directory and the database
// lead, what a run would read of it, and which CDs its records would give
// a list.
#pragma once

#include <cstdint>
#include <vector>

#include "catalogue/cd_groups.h"
#include "catalogue/site_check_report.h"
#include "catalogue/site_config.h"

namespace site_check {

struct Database {
    bool known = false;   // its CD numbers are known (none when it would be created)
    std::int64_t length = 0;
    std::vector<std::int16_t> cdNumbers;
};

// The base directory and the database, and the database's size in records,
// read for reading only; with `runGoesOn` false (a run ends before it) only
// where they lead. A run opens and reads the database before its lists:
// where that fails, `end` is marked there, changing no list.
Database CheckDatabase(const SiteConfig& site, bool runGoesOn, RunEnd& end);

// How many of the CDs would get a list and the largest, and the records on
// no CD of the count, by why.
void CheckRecords(const Database& database, int cdCount, const CdGroups& groups);

}  // namespace site_check
