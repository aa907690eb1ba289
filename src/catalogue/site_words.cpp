// Words for a site's mistakes and for a run ended by Ctrl+C.
#include "catalogue/site_words.h"

#include "filearea/file_area_record.h"
#include "host/cp437.h"
#include "host/error_numbers.h"

std::string TrailingSpaceWords(int line, std::string_view name) {
    if (!name.ends_with(' ')) return {};
    // For "C:\LISTS" and two spaces, `last` is 7, `kept` 8 and `spaces` 2. A name of spaces alone
    // finds no such character, so `kept` is 0 and the words quote an empty name.
    const std::size_t last = name.find_last_not_of(' ');
    const std::size_t kept = last == std::string_view::npos ? 0 : last + 1;
    const std::size_t spaces = name.size() - kept;
    return "line " + std::to_string(line) + " of romlist.cfg ends in " +
           (spaces == 1 ? std::string("a space") : std::to_string(spaces) + " spaces") + ", after \"" +
           Cp437Readable(name.substr(0, kept)) + "\", which is part of the name: remove it";
}

std::string DatabaseCure(const SiteConfig& site, int error) {
    if (error != ErrFileNotFound && error != ErrPathNotFound) return {};
    // The space is looked for first, as it explains either error; without one, a path not found
    // gets no cure and only a file not found gets the advice to copy.
    if (std::string space = TrailingSpaceWords(1, site.BaseDir); !space.empty()) return space;
    if (error != ErrFileNotFound) return {};
    return "copy the site's FAREA.DAT there, or correct the base directory on line 1 of romlist.cfg";
}

std::string ListCure(const SiteConfig& site, int error) {
    if (error != ErrFileNotFound && error != ErrPathNotFound) return {};
    return TrailingSpaceWords(2, site.ListDir);
}

// `length` only chooses the wording. The caller must already know that there is no whole record,
// as CheckDatabase does from its empty CD numbers.
std::string NoRecordWords(std::string_view databaseName, std::int64_t length) {
    const std::string size = length == 0 ? std::string("it is empty")
                                         : "its " + std::to_string(length) + " bytes are less than one record of " +
                                               std::to_string(RecordLength);
    return Cp437Readable(databaseName) + " holds no record (" + size + "), so no CD has a list";
}

// `cd` alone tells how far the run came. With a cdCount of 12, 0 means before any list, 13 means
// all are in place, and 5 gives "at CD 5 of 12".
std::string BreakWords(const RunProgress& progress) {
    const std::string stopped = "interrupted by Ctrl+C";
    if (progress.cd == 0) return stopped + " before any list was written: no list was changed";
    if (progress.cd > progress.cdCount) {
        return stopped + " after the last CD: every list was written and put in place";
    }
    return stopped + " at CD " + std::to_string(progress.cd) + " of " + std::to_string(progress.cdCount) +
           ", before the lists were put in place";
}
