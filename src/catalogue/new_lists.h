// The run's new lists until it finishes: each CD's list is written under a
// name of the run's own beside its list name (NewListNameEnd), and only when
// the run finishes are they renamed over their list names, one rename each,
// and the old lists left purged. Every end before that removes the run's
// own files, so that the list directory is as it was before the run.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/cd_list_files.h"
#include "dos/text.h"

class NewLists {
public:
    // `wordsAtEnd` receives, at an end before PutInPlace was done, what
    // that end leaves of the lists, for the run to tell after how it ended.
    NewLists(std::string_view listDir, int cdCount, std::string* wordsAtEnd);
    // An end before PutInPlace was done (an error stop, a break, ...):
    // removes the files written under the run's own names and puts in
    // `wordsAtEnd` what that leaves.
    ~NewLists();
    NewLists(const NewLists&) = delete;
    NewLists& operator=(const NewLists&) = delete;

    // CD `cd`'s turn: its list name is checked as its create would meet it
    // once the purge is done (CheckListName), and a CD with records has its
    // list written under its new name; every refusal and failure is
    // reported for the list name.
    void Write(int cd, std::span<const std::int32_t> records);

    // The end of the run: every list written is renamed over its list name,
    // in the order of the CDs, then the purge deletes what is left of the
    // old lists. A rename refused ends the run with its report; the lists
    // renamed before it are new, all others as they were.
    void PutInPlace();

private:
    bool IsNewList(std::string_view leaf) const;
    // "the lists of CDs 1 to 3, 5 are new": those renamed so far.
    std::string NewListsInWords() const;

    Text listDir_;
    std::string* wordsAtEnd_;
    ListFileNames listNames_;
    ListFileNames newNames_;
    std::vector<int> written_;        // CDs with a file under their new name, ascending
    std::vector<bool> isWritten_;     // by CD number
    std::size_t inPlace_ = 0;         // of written_, those renamed over their list names
    bool done_ = false;
};
