// The program's files as DOS handles: each open takes the lowest free
// number from 1 over a host file object (host/files.h), and every operation
// returns an error number (0 on success); the caller decides whether it ends
// the run. Names are DOS names (dos_names.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "host/files.h"
#include "host/innermost.h"

using FileHandle = int;   // 1 and up; each open takes the lowest free number
using FileAccess = HostAccess;

// The handle table of one run, made at its start: every handle the run
// opens is in it and is closed at its end, however the run ends. Handles are
// those of the innermost table alive; with none, an open is refused as when
// no handle is free (67) and no handle is open (52).
class HandleTableOfRun : public Innermost<HandleTableOfRun> {
public:
    HandleTableOfRun();
    ~HandleTableOfRun();

    struct Slots;
    Slots& slots() { return *slots_; }

private:
    std::unique_ptr<Slots> slots_;
};

struct OpenOutcome {
    FileHandle handle = 0;
    int error = 0;
};

// The host name of a DOS name, or the parse's refusal in its error.
HostName HostNameOfDos(std::string_view dosName);

// Opens an existing file; never creates one. A directory is refused with 75.
OpenOutcome OpenExistingFile(std::string_view dosName, FileAccess access);

// Opens for writing, creating the file or emptying it when it exists; a
// link at the name is 75, never followed.
OpenOutcome CreateOrEmptyFile(std::string_view dosName);

// Creates the file empty when it does not exist, and closes it again.
int CreateEmptyFile(std::string_view dosName);

struct ReadOutcome {
    std::size_t count = 0;   // fewer than asked only at the end of the file
    int error = 0;
};

// Reads at the handle's position and moves it on.
ReadOutcome ReadHandle(FileHandle handle, void* buffer, std::size_t size);
// Reads at an absolute position without moving the handle's position.
ReadOutcome ReadHandleAt(FileHandle handle, std::int64_t position, void* buffer, std::size_t size);

// Writes all bytes at the handle's position (or at `position`); a write that
// stores fewer bytes, or a full disk, is 61. Writing to a handle opened for
// reading only is 75, reading one opened for writing only too.
int WriteHandle(FileHandle handle, const void* data, std::size_t size);
int WriteHandleAt(FileHandle handle, std::int64_t position, const void* data, std::size_t size);

struct LengthOutcome {
    std::int64_t length = 0;
    int error = 0;
};
LengthOutcome FileLength(FileHandle handle);

bool IsOpenHandle(FileHandle handle);

// Cuts the file at its current position; failures are ignored. A handle
// emptied by CreateOrEmptyFile and since only written by WriteHandle ends at
// its position already and is left as it is, without a look at the file.
void TruncateAtPosition(FileHandle handle);

// Gives the handle back. Never fails; a handle not open is ignored.
void CloseFile(FileHandle handle);
// TruncateAtPosition, then CloseFile, with one look at the table.
void CutAndCloseFile(FileHandle handle);
// WriteHandle, and when it succeeds CutAndCloseFile, with one look at the
// table: a file's last write. A failing write leaves the handle open.
int WriteCutAndClose(FileHandle handle, const void* data, std::size_t size);
void CloseAllFiles();
