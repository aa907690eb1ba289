// The CD list files: their names, the purge of earlier runs' lists, and
// creating, writing, closing and removing one list.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "dos/file_handles.h"
#include "dos/text.h"
#include "dos/text_line.h"

// ListDir + "\cd" + N + ".lst", nothing added or removed; a name longer
// than MaxTextLength ends the run with 15.
Text ListFileName(std::string_view listDir, std::int64_t cd);

// The run's list names one after another in one storage: ListDir + "\cd"
// laid once, each name writes only its number and ".lst".
class ListFileNames {
public:
    explicit ListFileNames(std::string_view listDir);
    // ListFileName(listDir, cd), valid until the next call.
    std::string_view Of(std::int64_t cd);

private:
    Text name_;            // the directory and "\cd", then room for the rest
    std::size_t prefix_;   // bytes of the directory and "\cd"
};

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
// "*.lst" (ignoring case). Read-only files stay; no outcome stops the run.
void PurgeOldLists(std::string_view listDir);

// The purge's pattern of digit d: ListDir + "\cd" + d + "*.lst", never cut.
Text PurgePattern(std::string_view listDir, int digit);

// An open list: its lines go to the file in blocks of whole lines, so that
// a list of a few thousand records takes one write.
struct ListFile {
    TextOutputFile text;
};

// Creates the list empty, or empties an existing one, for writing. A refusal
// ends the run: 76 missing directory, 75 not writable, 64 bad name, ...
ListFile CreateList(std::string_view name);

// Adds a line of each record number's digits, then CR LF; 61 when the lines
// before it do not fit on the disk.
void AppendRecordNumbers(ListFile& list, std::span<const std::int32_t> recordNumbers, std::string_view name);

// Writes the lines not yet written (61 when they do not fit: the list keeps
// every line before the failing one whole), cuts the list at its position
// and closes it; failures of the cut and the close are ignored.
void CloseList(ListFile& list, std::string_view name);

// Deletes the list under its name as formed: 53 when it is gone, 75 when it
// cannot be deleted.
void RemoveList(std::string_view name);
