// The site check of the list directory: where it leads and whether lists
// may be written in it, what the purge would delete and leave, and whether
// each CD's list could be created once the purge is done.
#pragma once

#include <string>
#include <unordered_map>

#include "catalogue/cd_groups.h"
#include "catalogue/site_check_location.h"
#include "catalogue/site_check_report.h"
#include "catalogue/site_config.h"
#include "dos/delete_files.h"

namespace site_check {

// The entries of the list directory that the purge's patterns match, by
// their name in small letters: those a list's name would find.
using Entries = std::unordered_multimap<std::string, PlannedEntry>;

struct ListDirectory {
    Location location;
    int writeRefusal = 0;   // 0 when lists may be created and removed in it
    Entries matched;        // what the purge finds, deleted or not
    Entries left;           // what the purge would leave
};

// The list directory, a warning for what a killed run left in it, and,
// when `purged` (a run gets as far as its purge), the purge planned.
ListDirectory CheckListDirectory(const SiteConfig& site, bool purged);

// The entry under a list's name, as the name would find it: the exact name
// (lists are named in small letters), else the first in byte order; null
// when none.
const PlannedEntry* Under(const Entries& entries, const std::string& name);

// Each CD's list in turn as the run would create it and write it after the
// purge; `end` is marked at the first a run would stop at.
void CheckLists(const SiteConfig& site, const ListDirectory& dir, const CdGroups& groups, RunEnd& end);

}  // namespace site_check
