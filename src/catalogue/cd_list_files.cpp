// The CD list files: names, the purge of old lists, and one list's life from
// creation to removal.
#include "catalogue/cd_list_files.h"

#include <algorithm>
#include <cstring>

#include "dos/console.h"
#include "dos/delete_files.h"
#include "dos/dos_names.h"
#include "dos/error_stop.h"
#include "dos/number_text.h"
#include "dos/text_line.h"
#include "host/error_numbers.h"
#include "host/lock.h"
#include "host/names.h"

Text ListFileName(std::string_view listDir, std::int64_t cd) { return Text(ListFileNames(listDir).Of(cd)); }

namespace {
constexpr std::string_view LeafStart = "\\cd";
constexpr std::string_view LeafEnd = ".lst";
constexpr std::size_t LongestLeafRest = 20 + LeafEnd.size();   // a sign, 19 digits, ".lst"
}  // namespace

ListFileNames::ListFileNames(std::string_view listDir)
    : name_(Text(listDir) + Text(LeafStart) + Text(LongestLeafRest, ' ')), prefix_(listDir.size() + LeafStart.size()) {}

std::string_view ListFileNames::Of(std::int64_t cd) {
    // The number's digits (DecimalText without its sign space), ".lst".
    char* end = std::copy_n(LeafEnd.data(), LeafEnd.size(), WriteSignedDecimal(cd, name_.data() + prefix_));
    const auto size = static_cast<std::size_t>(end - name_.data());
    if (size > MaxTextLength) ErrorStop(ErrStringTooLong);
    return std::string_view(name_.data(), size);
}

void LockListDirectory(std::string_view listDir) {
    // The directory the purge and the lists go to: that of ListDir\cd1*.lst.
    const DosPattern lists = ParseDosPattern(Text(listDir) + "\\cd1*.lst");
    if (lists.directory.error != 0) return;
    const HostName directory = HostDirectoryOf(lists.directory);
    if (directory.error != 0) return;
    bool told = false;
    HostLockDirectory(directory, [&] {
        if (!told) {
            told = true;
            ShowNotice("waiting for another run on the list directory " +
                       (listDir.empty() ? Text("\\") : Text(listDir)) + " to end");
        }
        HonourBreakRequest();
    });
    if (told) EndNotice();
}

void PurgeOldLists(std::string_view listDir) {
    // The purge patterns never reach a command interpreter; refusals
    // (read-only lists, a missing or odd ListDir) are passed over.
    for (int d = 1; d <= 9; ++d) DeleteMatchingFiles(PurgePattern(listDir, d), /*stopAtRefusal=*/false);
}

Text PurgePattern(std::string_view listDir, int digit) {
    return Text(listDir) + "\\cd" + static_cast<char>('0' + digit) + "*.lst";
}

ListFile CreateList(std::string_view name) {
    OpenOutcome opened = CreateOrEmptyFile(name);
    if (opened.error != 0) ErrorStop(opened.error, name);
    return ListFile{TextOutputFile(opened.handle)};
}

void AppendRecordNumbers(ListFile& list, std::span<const std::int32_t> recordNumbers, std::string_view name) {
    WriteNumberLines(list.text, recordNumbers, name);
}

void CloseList(ListFile& list, std::string_view name) {
    CloseTextLines(list.text, name);
}

void RemoveList(std::string_view name) { DeleteFiles(name); }
