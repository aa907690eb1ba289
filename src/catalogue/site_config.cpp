// Reading romlist.cfg: three lines by the line rules, line breaks trimmed
// from the two directories, the CD count by the number rules.
#include "catalogue/site_config.h"

#include "dos/error_stop.h"
#include "dos/file_handles.h"
#include "dos/number_text.h"
#include "dos/text_line.h"
#include "host/cp437.h"

namespace {

constexpr std::string_view Utf8ByteOrderMark = "\xEF\xBB\xBF";

// A line of a UTF-8 file as code page 437 text, where it has one.
void TakeAsUtf8(Text& line) {
    if (std::optional<std::string> bytes = Cp437FromUtf8(line)) line = std::move(*bytes);
}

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
    if (lines.line1.starts_with(Utf8ByteOrderMark)) {
        lines.byteOrderMark = true;
        lines.line1.erase(0, Utf8ByteOrderMark.size());
        for (Text* line : {&lines.line1, &lines.line2, &lines.line3}) TakeAsUtf8(*line);
    }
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
