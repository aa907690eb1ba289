// The CD list files: their names and the names the run writes them under,
// the purge of earlier runs' lists, and creating, writing, closing and
// removing one list.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

#include "dos/file_handles.h"
#include "dos/text.h"
#include "dos/text_line.h"

// ListDir + "\cd" + N + ".lst", nothing added or removed; a name longer
// than MaxTextLength ends the run with 15.
Text ListFileName(std::string_view listDir, std::int64_t cd);

// The end of a list's name, and of the name the run writes a list under
// until it finishes: ListDir + "\cd" + N + ".ls~", beside its list, which
// no purge pattern matches and no reader takes for a list.
constexpr std::string_view ListNameEnd = ".lst";
constexpr std::string_view NewListNameEnd = ".ls~";

// The run's list names one after another in one storage: ListDir + "\cd"
// laid once, each name writes only its number and `end`.
class ListFileNames {
public:
    explicit ListFileNames(std::string_view listDir, std::string_view end = ListNameEnd);
    // ListFileName(listDir, cd) (with `end`), valid until the next call; a
    // name longer than MaxTextLength ends the run with 15.
    std::string_view Of(std::int64_t cd);

private:
    Text name_;            // the directory and "\cd", then room for the rest
    std::size_t prefix_;   // bytes of the directory and "\cd"
    std::string_view end_;
};

// True for a name (any letter case) the run writes a list under: "cd", a
// number from 1 without a leading zero, ".ls~". What a killed run left.
bool IsNewListName(std::string_view leaf);

// One run at a time per list directory: takes the directory's lock for the
// rest of the process, before the database is read and the lists purged.
// While another run holds it, waits, saying so for as long as the wait lasts
// (ShowNotice: on the screen, or once on standard error in line mode); a
// break request (Ctrl+C) ends the wait and the run, nothing touched. The
// screen after the wait is the one before it. When the directory cannot be
// locked (it does not exist, its file system refuses such locks) the run
// goes on without.
void LockListDirectory(std::string_view listDir);

// Deletes, for d from 1 to 9, every file matching ListDir + "\cd" + d +
// "*.lst" (ignoring case) but those `spared` names (DeleteMatchingFiles).
// Read-only files stay; no outcome stops the run.
void PurgeOldLists(std::string_view listDir, const std::function<bool(std::string_view leaf)>& spared = {});

// Deletes what a run that was killed left of its own in the list directory
// (IsNewListName), as the purge deletes; no outcome stops the run.
void RemoveLeftovers(std::string_view listDir);

// The pattern of those leftovers: ListDir + "\cd*.ls~".
Text LeftoverPattern(std::string_view listDir);

// Ends the run through the error stop, as CreateList of `name` would once
// the purge is done, when it would be refused as things are now: 75 a
// read-only file or a directory there, 68 a FIFO, 76 a missing directory,
// 64 a bad name... A link the purge deletes is no refusal; a file the purge
// deletes needs the directory to be written, which creating the new list
// tells.
void CheckListName(std::string_view name);

// The purge's pattern of digit d: ListDir + "\cd" + d + "*.lst", never cut.
Text PurgePattern(std::string_view listDir, int digit);

// An open list: its lines go to the file in blocks of whole lines, so that
// a list of a few thousand records takes one write.
struct ListFile {
    TextOutputFile text;
};

// Creates the list empty, or empties an existing one, for writing. A refusal
// ends the run: 76 missing directory, 75 not writable, 64 bad name, ...,
// reported for `reportedName` (the name itself when empty).
ListFile CreateList(std::string_view name, std::string_view reportedName = {});

// Adds a line of each record number's digits, then CR LF; 61 when the lines
// do not fit on the disk.
void AppendRecordNumbers(ListFile& list, std::span<const std::int32_t> recordNumbers, std::string_view name);

// Writes the lines not yet written (61 when they do not fit), cuts the list
// at its position and closes it; failures of the cut and the close are
// ignored.
void CloseList(ListFile& list, std::string_view name);

// Deletes the list under its name as formed: 53 when it is gone, 75 when it
// cannot be deleted.
void RemoveList(std::string_view name);
