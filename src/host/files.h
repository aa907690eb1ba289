// The host's files: open host file objects and the few operations the
// program asks of the file services, by host name (host/names.h, which also
// lists directories). Every operation returns the program's error number (0
// on success), mapped by the back end from the host's own error code. The
// DOS handle numbers over these objects are dos/file_handles.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "host/names.h"

enum class HostAccess { Read, Write, ReadWrite };

// One open host file; closes itself when dropped. `native` is the back
// end's own handle (a descriptor, a Windows HANDLE), -1 when none.
class HostFile {
public:
    HostFile() = default;
    explicit HostFile(std::intptr_t native) : native_(native) {}
    HostFile(HostFile&& other) noexcept : native_(std::exchange(other.native_, -1)) {}
    HostFile& operator=(HostFile&& other) noexcept {
        if (this != &other) {
            if (IsOpen()) Close();
            native_ = std::exchange(other.native_, -1);
        }
        return *this;
    }
    HostFile(const HostFile&) = delete;
    HostFile& operator=(const HostFile&) = delete;
    // Tested here, not in the back end: most HostFiles end moved from.
    ~HostFile() {
        if (IsOpen()) Close();
    }

    bool IsOpen() const { return native_ != -1; }
    std::intptr_t Native() const { return native_; }
    void Close();   // by the back end; never fails

private:
    std::intptr_t native_ = -1;
};

// Opens an existing file; never creates one. A directory is refused with 75.
int HostOpenExisting(const HostName& name, HostAccess access, HostFile* file);

// Opens for writing, emptying the file when it exists and creating it (with
// the host's default permissions) when not. A link at the name is never
// followed: it is refused with 75 and its target left as it is.
int HostCreateOrEmpty(const HostName& name, HostFile* file);

// Creates the file empty and closes it again; an existing file, left alone,
// is no failure.
int HostCreateExclusive(const HostName& name);

struct HostTransfer {
    std::size_t count = 0;   // fewer than asked only at the end of the file
    int error = 0;
};

// Reads at the file's position (moving it on), or at `position` (leaving it).
HostTransfer HostRead(HostFile& file, void* buffer, std::size_t size);
HostTransfer HostReadAt(HostFile& file, std::int64_t position, void* buffer, std::size_t size);

// Writes every byte at the file's position (or at `position`). A write that
// stores fewer bytes, a full disk, a quota or a file-size limit is 61.
int HostWrite(HostFile& file, const void* data, std::size_t size);
int HostWriteAt(HostFile& file, std::int64_t position, const void* data, std::size_t size);

int HostLength(HostFile& file, std::int64_t* length);

// Cuts the file at its position; failures are ignored.
void HostTruncateAtPosition(HostFile& file);

// 0 when the running user may write the entry, so that it may be deleted: a
// link always (it is never followed), a file unless it is read-only (75:
// a read-only file is never deleted). 53 when the entry is gone or no
// longer a file or link.
int HostMayWrite(const HostName& name);

// Deletes the entry (a link itself, never its target). 53 when it is gone
// or no longer a file or link.
int HostDelete(const HostName& name);

// Puts the file `from` in the place of `to`, in the same directory, in one
// step: whoever opens `to` meanwhile finds the entry that was there or the
// file that was `from`, never neither and never a part. An entry at `to` (a
// file, or a link itself, never its target) is replaced; a directory there
// is refused with 75, and so (on Windows) is a file another program holds
// open. `to` is taken as spelt, its letter case
// too: the caller forms it with HostNameIn. 53 when `from` is gone.
int HostReplace(const HostName& from, const HostName& to);

// Read-only questions, for a look at a site that changes nothing.
// What a name leads to, links followed: 0 and its kind; 53 when nothing is
// there (a dangling link too), 76 when a directory on the way is missing or
// is not one, or the host's error (75: a directory that may not be searched).
int HostEntryKindOf(const HostName& name, HostEntryKind* kind);
// 0 when the running user may create and remove entries in `directory`
// (from HostDirectoryOf); 75 when not, 70 on a read-only file system, 76
// when it is missing.
int HostMayWriteDirectory(const HostName& directory);
// The error HostCreateOrEmpty would return for `name` as things are now,
// found without creating, emptying or writing anything: for an entry there,
// what creating or emptying it meets (75 a link, a directory or a file the
// running user may not write); for nothing there, what creating a new file
// in its directory meets (as HostMayWriteDirectory; 76 when the directory
// is missing). A FIFO is answered as one that nobody reads, since asking
// whether someone does would disturb them.
int HostCreateRefusal(const HostName& name);
