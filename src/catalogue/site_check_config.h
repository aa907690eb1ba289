// The site check of romlist.cfg: its lines as a run reads them, the mistakes
// in its bytes and its names, and the CD count.
#pragma once

#include <string_view>

#include "catalogue/site_check_report.h"
#include "catalogue/site_config.h"

namespace site_check {

// The lines of romlist.cfg as a run reads them; where the read stops a run,
// says so and marks `end` there, with the lines left empty.
SiteConfigLines ReadConfigLines(RunEnd& end);

// Warns of what the lines as read do not show of the file's first bytes:
// a UTF-8 byte order mark, lines ended by LF alone.
void WarnOfConfigBytes(std::string_view bytes);

// The three lines as read, one line each.
void ShowConfigLines(const SiteConfigLines& lines);

// Warns of the names of lines 1 and 2 as a run takes them: a space at the
// end is part of the name, and UTF-8 without the mark is read as code page
// 437 first.
void WarnOfNames(const SiteConfigLines& lines, const SiteConfig& site);

// The CD count as a run reads it, and a warning for text around its number;
// false, with `end` marked there, when a run would end at it.
bool CheckCount(const SiteConfigLines& lines, const SiteConfig& site, RunEnd& end);

}  // namespace site_check
