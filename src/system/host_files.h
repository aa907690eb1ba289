// The program's files on the host: DOS-style handle numbers over file
// descriptors, and the few operations the Parts ask of the file services.
// Every operation returns an error number (0 on success); the caller decides
// whether it ends the run. Names are DOS names, mapped by host_names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

using FileHandle = int;   // 1 and up; each open takes the lowest free number

enum class FileAccess { Read, Write, ReadWrite };

struct OpenOutcome {
    FileHandle handle = 0;
    int error = 0;
};

// Opens an existing file; never creates one. A directory is refused with 75.
OpenOutcome OpenExistingFile(std::string_view dosName, FileAccess access);

// Opens for writing, creating the file (mode 0666 under the umask) or
// emptying it when it exists.
OpenOutcome CreateOrEmptyFile(std::string_view dosName);

// Creates the file empty when it does not exist, and closes it again.
int CreateEmptyFile(std::string_view dosName);

struct ReadOutcome {
    std::size_t count = 0;   // fewer than asked only at the end of the file
    int error = 0;
};

// Reads at the handle's position and moves it on.
ReadOutcome ReadFile(FileHandle handle, void* buffer, std::size_t size);
// Reads at an absolute position without moving the handle's position.
ReadOutcome ReadFileAt(FileHandle handle, std::int64_t position, void* buffer, std::size_t size);

// Writes all bytes at the handle's position (or at `position`); a write that
// stores fewer bytes, or ENOSPC, EDQUOT, EFBIG, is 61. Writing to a handle
// opened for reading only is 75.
int WriteFile(FileHandle handle, const void* data, std::size_t size);
int WriteFileAt(FileHandle handle, std::int64_t position, const void* data, std::size_t size);

struct LengthOutcome {
    std::int64_t length = 0;
    int error = 0;
};
LengthOutcome FileLength(FileHandle handle);

bool IsOpenHandle(FileHandle handle);

// Cuts the file at its current position; failures are ignored. A handle
// emptied by CreateOrEmptyFile and since only written by WriteFile ends at
// its position already and is left as it is, without a look at the file.
void TruncateAtPosition(FileHandle handle);

// Gives the handle back. Never fails; a handle not open is ignored.
void CloseFile(FileHandle handle);
void CloseAllFiles();

// Deletes every regular file or symbolic link (the link itself) in the
// pattern's directory whose name matches its last component ignoring ASCII
// case. A file the running user may not write is read-only and not deleted.
// With stopAtRefusal the first refusal ends the deletion with 75, as the
// delete service does; without it refusals are passed over, as the purge does.
// Returns 0, 53 when nothing matched (nor was refused), 76 when the directory
// is missing, 75 on a refusal, or the mapped error.
int DeleteMatchingFiles(std::string_view dosPattern, bool stopAtRefusal);
