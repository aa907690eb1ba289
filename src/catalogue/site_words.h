// The words a run and the site check give for the mistakes of a site and
// for how a run ended: what happened, the name it concerns and the cure.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "catalogue/site_config.h"

// For a name from line `line` of romlist.cfg that ends in a space, words
// that say so and where (the space is part of the name); empty for any
// other name.
std::string TrailingSpaceWords(int line, std::string_view name);

// The cure of a stop while FAREA.DAT is opened or read: a base directory
// ending in a space, a missing FAREA.DAT (copy it there, or correct line 1);
// empty when there is none to tell.
std::string DatabaseCure(const SiteConfig& site, int error);

// The cure of a stop at a list: a list directory ending in a space.
std::string ListCure(const SiteConfig& site, int error);

// A FAREA.DAT of `length` bytes without a whole record: no CD gets a list.
std::string NoRecordWords(std::string_view databaseName, std::int64_t length);

// How far a run had come when it ended, and what its end left of the lists.
struct RunProgress {
    int cd = 0;             // the CD whose list was due, 0 before the first; after the last, all are in place
    int cdCount = 0;
    std::string listsLeft;  // what an early end left of the lists, told after how the run ended
};

// What a run ended by Ctrl+C did and what it kept.
std::string BreakWords(const RunProgress& progress);
