// Reading romlist.cfg: three lines by the line rules, line breaks trimmed
// from the two directories, the CD count by the number rules.
#include "catalogue/site_config.h"

#include "dos/error_stop.h"
#include "dos/file_handles.h"
#include "dos/number_text.h"
#include "dos/text_line.h"

namespace {

// LFs off both ends, then CRs: a line from ReadTextLine never holds a CR, but
// the second pass is part of the rule.
Text TrimLineBreaks(const Text& line) {
    Text text = TrimSetRight(TrimSetLeft(line, "\n"), "\n");
    return TrimSetRight(TrimSetLeft(text, "\r"), "\r");
}

// Closes the configuration file however the read ends.
struct OpenConfig {
    TextInputFile file;
    ~OpenConfig() { CloseFile(file.handle); }
};

}  // namespace

SiteConfigLines ReadSiteConfigLines() {
    OpenOutcome opened = OpenExistingFile(SiteConfigName, FileAccess::Read);
    if (opened.error != 0) ErrorStop(opened.error, SiteConfigName);

    OpenConfig config;
    config.file.handle = opened.handle;
    SiteConfigLines lines;
    lines.line1 = ReadTextLine(config.file, SiteConfigName);
    lines.line2 = ReadTextLine(config.file, SiteConfigName);
    lines.line3 = ReadTextLine(config.file, SiteConfigName);
    return lines;
}

SiteConfig SiteConfigOf(const SiteConfigLines& lines) {
    SiteConfig site;
    site.BaseDir = TrimLineBreaks(lines.line1);
    site.ListDir = TrimLineBreaks(lines.line2);
    if (std::optional<std::int16_t> count = ToInt16(ParseNumber(lines.line3))) site.CdCount = *count;
    return site;
}

SiteConfig ReadSiteConfig() { return SiteConfigOf(ReadSiteConfigLines()); }
