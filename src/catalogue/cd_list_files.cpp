// The CD list files: names, the purge of old lists, and one list's life from
// creation to removal.
#include "catalogue/cd_list_files.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "dos/console.h"
#include "dos/delete_files.h"
#include "dos/dos_names.h"
#include "dos/error_stop.h"
#include "dos/number_text.h"
#include "dos/text_line.h"
#include "host/ascii_case.h"
#include "host/error_numbers.h"
#include "host/files.h"
#include "host/lock.h"
#include "host/names.h"

Text ListFileName(std::string_view listDir, std::int64_t cd) { return Text(ListFileNames(listDir).Of(cd)); }

namespace {

// A list refused by the host, whether asked first or met by the create: one
// code position for both.
[[noreturn]] void RefuseList(int error, std::string_view name) { ErrorStop(error, name); }

constexpr std::string_view LeafStart = "\\cd";
constexpr std::size_t LongestLeafRest = 20 + 4;   // a sign, 19 digits, ".lst" or ".ls~"
}  // namespace

ListFileNames::ListFileNames(std::string_view listDir, std::string_view end)
    : name_(Text(listDir) + Text(LeafStart) + Text(LongestLeafRest, ' ')),
      prefix_(listDir.size() + LeafStart.size()),
      end_(end) {}

std::string_view ListFileNames::Of(std::int64_t cd) {
    // The number's digits (DecimalText without its sign space), the end.
    char* end = std::copy_n(end_.data(), end_.size(), WriteSignedDecimal(cd, name_.data() + prefix_));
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

bool IsNewListName(std::string_view leaf) {
    if (leaf.size() < 3 + NewListNameEnd.size() || !StartsIgnoringAsciiCase(leaf, "cd") ||
        !EndsIgnoringAsciiCase(leaf, NewListNameEnd)) {
        return false;
    }
    const std::string_view number = leaf.substr(2, leaf.size() - 2 - NewListNameEnd.size());
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    return number.front() != '0' && std::all_of(number.begin(), number.end(), digit);
}

void PurgeOldLists(std::string_view listDir, const std::function<bool(std::string_view)>& spared) {
    // The purge patterns never reach a command interpreter; refusals
    // (read-only lists, a missing or odd ListDir) are passed over.
    for (int d = 1; d <= 9; ++d) DeleteMatchingFiles(PurgePattern(listDir, d), /*stopAtRefusal=*/false, spared);
}

void RemoveLeftovers(std::string_view listDir) {
    DeleteMatchingFiles(LeftoverPattern(listDir), /*stopAtRefusal=*/false,
                        [](std::string_view leaf) { return !IsNewListName(leaf); });
}

Text LeftoverPattern(std::string_view listDir) { return Text(listDir) + "\\cd*" + Text(NewListNameEnd); }

void CheckListName(std::string_view name) {
    const HostName& host = HostNameOfDos(name);
    if (host.error != 0) RefuseList(host.error, name);
    const int refusal = HostCreateRefusal(host);
    if (refusal == ErrNone) return;
    // A link the purge deletes leaves the name free (only a refused name
    // is looked up in the listing).
    std::vector<PlannedEntry> plan;
    if (refusal == ErrAccessDenied && PlanMatchingDeletion(name, &plan) == ErrNone && plan.size() == 1 &&
        plan.front().kind == HostEntryKind::Link && plan.front().fate == PlannedDeletion::Deleted) {
        return;
    }
    RefuseList(refusal, name);
}

Text PurgePattern(std::string_view listDir, int digit) {
    return Text(listDir) + "\\cd" + static_cast<char>('0' + digit) + "*.lst";
}

ListFile CreateList(std::string_view name, std::string_view reportedName) {
    OpenOutcome opened = CreateOrEmptyFile(name);
    if (opened.error != 0) RefuseList(opened.error, reportedName.empty() ? name : reportedName);
    return ListFile{TextOutputFile(opened.handle)};
}

void AppendRecordNumbers(ListFile& list, std::span<const std::int32_t> recordNumbers, std::string_view name) {
    WriteNumberLines(list.text, recordNumbers, name);
}

void CloseList(ListFile& list, std::string_view name) {
    CloseTextLines(list.text, name);
}

void RemoveList(std::string_view name) { DeleteFiles(name); }
