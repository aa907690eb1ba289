// The site configuration file romlist.cfg: three lines, base directory,
// list directory and CD count, read once at the start of the run.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "dos/text.h"

struct SiteConfig {
    Text BaseDir;
    Text ListDir;
    std::int16_t CdCount = 0;
};

constexpr std::string_view SiteConfigName = "romlist.cfg";

// A run goes on only with a CD count of 1 to MaxCdCount.
constexpr int MaxCdCount = 9999;

// Reads romlist.cfg from the current directory. A missing file (53), data
// that ends before line 3 has begun (62), a line that is too long (15) or
// any other refusal of the open end the run through the error stop, whose
// words tell the likely mistake: the wrong directory, an empty file, line
// ends of LF alone, a directory of that name. A CD
// count that does not round into -32768..32767 leaves CdCount 0.
// A file that begins with the UTF-8 byte order mark (a Windows editor's
// "UTF-8 with BOM") is UTF-8: the mark is skipped, and each line whose
// characters all have a code page 437 byte becomes those bytes, the text
// the line would hold had it been saved in code page 437; any other line
// keeps its bytes (on POSIX they name the UTF-8 entry as they are).
SiteConfig ReadSiteConfig();

// The same in two steps, for a look at the lines as read: the three lines
// (with the same error stops), then the configuration they give.
struct SiteConfigLines {
    Text line1;
    Text line2;
    Text line3;
    bool byteOrderMark = false;   // the file began with the UTF-8 mark, skipped
};
SiteConfigLines ReadSiteConfigLines();
SiteConfig SiteConfigOf(const SiteConfigLines& lines);

// The first bytes of romlist.cfg as they are (up to 4096), for what its
// lines as read do not show: its line ends, a byte order mark. Empty when
// it cannot be read.
std::string SiteConfigStart();

// True when a line of these bytes up to the end of line 3 ends in LF alone,
// which a run, like DOS, does not take as a line end.
bool HasLfOnlyLineEnds(std::string_view bytes);
