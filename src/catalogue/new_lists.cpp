// The run's new lists under names of their own until the run finishes, then
// renamed into place and the old lists left purged.
#include "catalogue/new_lists.h"

#include <string>

#include "dos/dos_names.h"
#include "dos/error_stop.h"
#include "dos/file_handles.h"
#include "host/error_numbers.h"
#include "host/files.h"
#include "host/names.h"

namespace {

// The list directory on the host, as the lock and the purge find it; its
// error when it cannot be found.
HostName ListDirectoryOf(std::string_view listDir) {
    const DosPattern lists = ParseDosPattern(Text(listDir) + "\\cd1*.lst");
    if (lists.directory.error != 0) {
        HostName refused;
        refused.error = lists.directory.error;
        return refused;
    }
    return HostDirectoryOf(lists.directory);
}

// The leaf of CD `cd`'s list, "cd" + N + ".lst", or of its new list: as
// the names end, and as a new file is spelt on the host.
std::string LeafOf(int cd, std::string_view end) { return "cd" + std::to_string(cd) + std::string(end); }

}  // namespace

NewLists::NewLists(std::string_view listDir, int cdCount, std::string* wordsAtEnd)
    : listDir_(listDir),
      wordsAtEnd_(wordsAtEnd),
      listNames_(listDir),
      newNames_(listDir, NewListNameEnd),
      isWritten_(static_cast<std::size_t>(cdCount) + 1, false) {}

NewLists::~NewLists() {
    if (done_) return;
    try {
        // Each file of the run's own; one already gone is no matter, and one
        // that cannot be deleted is what the next run removes first.
        if (!written_.empty()) {
            const HostName directory = ListDirectoryOf(listDir_);
            if (directory.error == 0) {
                for (std::size_t i = inPlace_; i < written_.size(); ++i)
                    HostDelete(HostNameIn(directory, LeafOf(written_[i], NewListNameEnd)));
            }
        }
        *wordsAtEnd_ = inPlace_ == 0 ? std::string("no list was changed")
                                     : NewListsInWords() + "; every other list is as it was";
    } catch (...) {
        // An end is under way: nothing more is to be done.
    }
}

void NewLists::Write(int cd, std::span<const std::int32_t> records) {
    const std::string_view name = listNames_.Of(cd);
    CheckListName(name);
    if (records.empty()) return;   // its old list goes with the purge
    ListFile list = CreateList(newNames_.Of(cd), name);
    written_.push_back(cd);
    isWritten_[static_cast<std::size_t>(cd)] = true;
    AppendRecordNumbers(list, records, name);
    CloseList(list, name);
}

void NewLists::PutInPlace() {
    // Both names as the listing would give them: between the renames the
    // directory's listing is not looked at.
    const HostName directory = ListDirectoryOf(listDir_);
    for (; inPlace_ < written_.size(); ++inPlace_) {
        const int cd = written_[inPlace_];
        int error = directory.error;
        if (error == ErrNone) {
            error = HostReplace(HostNameIn(directory, LeafOf(cd, NewListNameEnd)),
                                HostNameIn(directory, LeafOf(cd, ListNameEnd)));
        }
        if (error != ErrNone) ErrorStop(error, listNames_.Of(cd));
    }
    done_ = true;
    PurgeOldLists(listDir_, [this](std::string_view leaf) { return IsNewList(leaf); });
}

bool NewLists::IsNewList(std::string_view leaf) const {
    // Exactly "cd" + N + ".lst" of a CD written: the new lists are spelt so.
    if (leaf.size() < 3 + ListNameEnd.size() || !leaf.starts_with("cd") || !leaf.ends_with(ListNameEnd)) return false;
    const std::string_view number = leaf.substr(2, leaf.size() - 2 - ListNameEnd.size());
    if (number.size() > 4 || number.front() == '0') return false;
    std::size_t cd = 0;
    for (const char c : number) {
        if (c < '0' || c > '9') return false;
        cd = cd * 10 + static_cast<std::size_t>(c - '0');
    }
    return cd < isWritten_.size() && isWritten_[cd];
}

std::string NewLists::NewListsInWords() const {
    std::string words = inPlace_ == 1 ? "the list of CD " : "the lists of CDs ";
    for (std::size_t i = 0; i < inPlace_;) {
        std::size_t last = i;
        while (last + 1 < inPlace_ && written_[last + 1] == written_[last] + 1) ++last;
        if (i > 0) words += ", ";
        words += std::to_string(written_[i]);
        if (last > i) words += (last == i + 1 ? ", " : " to ") + std::to_string(written_[last]);
        i = last + 1;
    }
    return words + (inPlace_ == 1 ? " is new" : " are new");
}
