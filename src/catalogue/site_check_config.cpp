// romlist.cfg as the site check tells it: read by the run's reader, then
// what a run would make of its bytes, its names and its CD count.
#include "catalogue/site_check_config.h"

#include <cstddef>
#include <string>

#include "dos/error_stop.h"
#include "dos/number_text.h"
#include "host/cp437.h"

namespace site_check {

// Turns the reader's error stop into an outcome in `end`, so the check can still print its last
// line. The lines returned after a failure are empty; RunSiteCheck tests end.status before it uses
// them.
SiteConfigLines ReadConfigLines(RunEnd& end) {
    try {
        return ReadSiteConfigLines();
    } catch (const RunEnded& ended) {
        Line("romlist.cfg: " + ErrorText(ended.errorNumber));
        end.At(ended.errorNumber, "reading romlist.cfg, touching nothing");
    }
    return {};
}

// RunSiteCheck calls this before it tests end.status, so these warnings appear even when reading
// the lines failed.
void WarnOfConfigBytes(std::string_view bytes) {
    if (bytes.starts_with("\xEF\xBB\xBF")) {
        Warn("romlist.cfg starts with a UTF-8 byte order mark (EF BB BF, as some Windows editors save it), which a "
             "run skips");
    }
    if (HasLfOnlyLineEnds(bytes)) {
        Warn("romlist.cfg has lines ended by LF alone; a run, like DOS, ends a line only at CR LF: save it "
             "with CR LF line ends");
    }
}

void ShowConfigLines(const SiteConfigLines& lines) {
    Line("romlist.cfg line 1: " + Quoted(lines.line1));
    Line("romlist.cfg line 2: " + Quoted(lines.line2));
    Line("romlist.cfg line 3: " + Quoted(lines.line3));
}

void WarnOfNames(const SiteConfigLines& lines, const SiteConfig& site) {
    const struct {
        int line;
        const Text& name;
    } names[] = {{1, site.BaseDir}, {2, site.ListDir}};
    for (const auto& [line, name] : names) {
        const std::string at = "romlist.cfg line " + std::to_string(line) + " " + Quoted(name);
        if (name.ends_with(' ')) Warn(at + " ends in a space, which a run takes as part of the name");
        // A byte order mark settles how the names are read, so the doubt arises only without one.
        if (!lines.byteOrderMark && IsUtf8BeyondAscii(name)) {
            Warn(at + " is UTF-8 without a byte order mark: a run reads it as code page 437, and a name not "
                      "found so as UTF-8, \"" + std::string(name) + "\"; save romlist.cfg in code page 437, or "
                      "as UTF-8 with the mark, for one reading");
        }
    }
}

bool CheckCount(const SiteConfigLines& lines, const SiteConfig& site, RunEnd& end) {
    std::size_t numberEnd = 0;
    const bool fits = ToInt16(ParseNumber(lines.line3, &numberEnd)).has_value();
    ClearPendingArithmeticError();   // a run never shows it on this path
    const std::string_view before = std::string_view(lines.line3).substr(0, numberEnd);
    const std::string_view after = std::string_view(lines.line3).substr(numberEnd);
    if (after.find_first_not_of(" \t\n") != std::string_view::npos) {
        const std::string readAs =
            fits ? "as " + std::to_string(site.CdCount) : "as a number beyond -32768 to 32767";
        Warn("romlist.cfg line 3 " + Quoted(lines.line3) +
             (before.find_first_not_of(" \t\n") == std::string_view::npos ? " does not start with a number"
                                                                          : " has text after its number") +
             ": a run reads the CD count " + readAs);
    }
    if (site.CdCount >= 1 && site.CdCount <= MaxCdCount) {
        Line("CD count: " + std::to_string(site.CdCount));
        return true;
    }
    // Both cases end the run alike; they differ in the text because a number that does not fit has
    // no 16-bit value to show.
    if (fits) {
        Line("CD count: " + std::to_string(site.CdCount) + ", invalid: it must be 1 to " + std::to_string(MaxCdCount));
    } else {
        Line("CD count: invalid: line 3 reads as a number beyond -32768 to 32767");
    }
    // Sets the status that TellOutcome words as an end with exit status 1, not as a stop with an
    // error number.
    end.At(ExitInvalidConfig, "at the CD count, showing INVALID ROMLIST.CFG FILE!!! and touching nothing");
    return false;
}

}  // namespace site_check
