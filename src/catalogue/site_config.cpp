// Reading romlist.cfg: three lines by the line rules, line breaks trimmed
// from the two directories, the CD count by the number rules.
#include "catalogue/site_config.h"

#include "dos/error_stop.h"
#include "dos/file_handles.h"
#include "dos/number_text.h"
#include "dos/text_line.h"
#include "host/cp437.h"
#include "host/error_numbers.h"
#include "host/files.h"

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

constexpr std::string_view ThreeLines =
    "it needs three lines, each ended by CR LF: the base directory, the list directory and the number of CDs";

// The likely mistake behind a stop while romlist.cfg is read.
std::string ConfigCure(int error) {
    if (error == ErrFileNotFound) return "start romlist in the site directory, the one that holds romlist.cfg";
    if (error == ErrInputPastEnd) {
        const std::string bytes = SiteConfigStart();
        if (bytes.empty()) return "romlist.cfg is empty; " + std::string(ThreeLines);
        if (HasLfOnlyLineEnds(bytes)) {
            return "its lines end in LF alone, and a line ends only at CR, as on DOS: save romlist.cfg with CR LF "
                   "line ends";
        }
        return "romlist.cfg ends before line 3; " + std::string(ThreeLines);
    }
    if (error == ErrAccessDenied) {
        HostEntryKind kind = HostEntryKind::Other;
        if (HostEntryKindOf(HostNameOfDos(SiteConfigName), &kind) == ErrNone && kind == HostEntryKind::Directory) {
            return "romlist.cfg here is a directory, not the site's file";
        }
    }
    return {};
}

// Closes the configuration file however the read ends.
struct OpenConfig {
    TextInputFile file;
    ~OpenConfig() { CloseFile(file.handle); }
};

}  // namespace

SiteConfigLines ReadSiteConfigLines() {
    const StopCure cure(ConfigCure);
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

std::string SiteConfigStart() {
    const OpenOutcome opened = OpenExistingFile(SiteConfigName, FileAccess::Read);
    if (opened.error != ErrNone) return {};
    std::string bytes(4096, '\0');
    const ReadOutcome read = ReadHandle(opened.handle, bytes.data(), bytes.size());
    CloseFile(opened.handle);
    bytes.resize(read.error == ErrNone ? read.count : 0);
    return bytes;
}

bool HasLfOnlyLineEnds(std::string_view bytes) {
    // Up to the end of line 3: a line ends only at CR, as on DOS.
    int lineEnds = 0;
    for (std::size_t i = 0; i < bytes.size() && lineEnds < 3; ++i) {
        if (bytes[i] == '\r') ++lineEnds;
        if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r')) return true;
    }
    return false;
}
