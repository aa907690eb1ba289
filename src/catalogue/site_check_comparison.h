// The site check's comparison of the lists a run would write with the old
// lists under their names.
#pragma once

#include "catalogue/cd_groups.h"
#include "catalogue/site_check_lists.h"
#include "catalogue/site_config.h"

namespace site_check {

// The lists a run would write beside the old ones under their names: the
// same bytes, changed (with the records gained and lost), new, or gone (an
// old list whose CD gets none now, or of no CD of the count).
void CompareLists(const SiteConfig& site, const ListDirectory& dir, const CdGroups& groups);

}  // namespace site_check
