// The delete-by-pattern service: deletes every match or ends the run.
#include "system/delete_files.h"

#include <string>

#include "system/error_numbers.h"
#include "system/error_stop.h"
#include "system/host_files.h"

void DeleteFiles(std::string_view pattern, std::source_location where) {
    std::string text(pattern.substr(0, 256));
    if (text.empty()) ErrorStop(ErrServiceLacks, text, where);
    // back() needs a character, so the empty check must end the run first. The 256-character cut
    // also precedes this, so the completed text can reach 259.
    if (text.back() == ':' || text.back() == '\\') text += "*.*";
    const int result = DeleteMatchingFiles(text, true);
    if (result != ErrNone) ErrorStop(result, text, where);
}
