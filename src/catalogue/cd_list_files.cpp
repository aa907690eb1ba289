// The CD list files: names, the purge of old lists, and one list's life from
// creation to removal.
#include "catalogue/cd_list_files.h"

#include "system/delete_files.h"
#include "system/error_stop.h"
#include "textrules/number_text.h"
#include "textrules/text_line.h"

namespace {

// Bare decimal digits of a non-negative number.
Text Digits(std::int64_t n) { return TrimSetRight(TrimSetLeft(DecimalText(n), " "), " "); }

}  // namespace

Text ListFileName(std::string_view listDir, std::int64_t cd) {
    Text name = JoinText(listDir, "\\cd");
    name = JoinText(name, TrimSpacesLeft(DecimalText(cd)));
    return JoinText(name, ".lst");
}

void PurgeOldLists(std::string_view listDir) {
    // The purge patterns are built directly, never cut, and never reach a
    // command interpreter; refusals (read-only lists, a missing or odd
    // ListDir) are passed over.
    for (int d = 1; d <= 9; ++d) {
        Text pattern = Text(listDir) + "\\cd" + Digits(d) + "*.lst";
        DeleteMatchingFiles(pattern, /*stopAtRefusal=*/false);
    }
}

FileHandle CreateList(std::string_view name) {
    OpenOutcome opened = CreateOrEmptyFile(name);
    if (opened.error != 0) ErrorStop(opened.error, name);
    return opened.handle;
}

void AppendRecordNumber(FileHandle list, std::int64_t recordNumber, std::string_view name) {
    WriteTextLine(list, Digits(recordNumber), name);
}

void CloseList(FileHandle list) {
    TruncateAtPosition(list);
    CloseFile(list);
}

void RemoveList(std::string_view name) { DeleteFiles(name); }
