// The DOS handle table of the run: slot i holds handle i + 1 as a host file
// object, with the access it was opened for.
#include "dos/file_handles.h"

#include <utility>
#include <vector>

#include "dos/dos_names.h"
#include "dos/file_handles_testing.h"
#include "host/error_numbers.h"

struct HandleTableOfRun::Slots {
    struct OpenFile {
        HostFile file;
        FileAccess access = FileAccess::Read;
        // Where a handle that was emptied and since only written at its
        // position ends (so its position is its end), -1 otherwise.
        std::int64_t writtenEnd = -1;
    };
    std::vector<OpenFile> files;   // slot i holds handle i + 1
};

HandleTableOfRun::HandleTableOfRun() : slots_(std::make_unique<Slots>()) {}
HandleTableOfRun::~HandleTableOfRun() = default;

namespace {

using OpenFile = HandleTableOfRun::Slots::OpenFile;

int readsBeforeEnd = -1;   // the read fault: -1 off
void (*readHook)() = nullptr;

// The slots of the run's table; null with none.
HandleTableOfRun::Slots* TableNow() {
    HandleTableOfRun* table = HandleTableOfRun::Get();
    return table != nullptr ? &table->slots() : nullptr;
}

OpenFile* Lookup(FileHandle handle) {
    HandleTableOfRun::Slots* table = TableNow();
    if (table == nullptr || handle < 1 || static_cast<std::size_t>(handle) > table->files.size()) return nullptr;
    OpenFile& file = table->files[static_cast<std::size_t>(handle) - 1];
    return file.file.IsOpen() ? &file : nullptr;
}

// The file under the lowest free handle of `table`; `writtenEnd` as in
// OpenFile.
FileHandle Adopt(HandleTableOfRun::Slots& table, HostFile&& file, FileAccess access, std::int64_t writtenEnd = -1) {
    std::vector<OpenFile>& files = table.files;
    std::size_t slot = 0;
    while (slot < files.size() && files[slot].file.IsOpen()) ++slot;
    if (slot == files.size()) files.emplace_back();
    OpenFile& opened = files[slot];
    opened.file = std::move(file);
    opened.access = access;
    opened.writtenEnd = writtenEnd;
    return static_cast<FileHandle>(slot + 1);
}

void CutAtPosition(OpenFile& file) {
    // A list written from empty ends at its position: nothing to cut, and
    // no look at the file (a cut would cost a file-system transaction).
    if (file.writtenEnd < 0) HostTruncateAtPosition(file.file);
}

// True when the read fault makes this read come back empty.
bool ReadEndsHere() {
    if (readHook != nullptr) readHook();
    if (readsBeforeEnd < 0) return false;
    if (readsBeforeEnd == 0) return true;
    --readsBeforeEnd;
    return false;
}

}  // namespace

HostName HostNameOfDos(std::string_view dosName) { return HostNameOf(ParseDosName(dosName)); }

OpenOutcome OpenExistingFile(std::string_view dosName, FileAccess access) {
    HandleTableOfRun::Slots* table = TableNow();
    if (table == nullptr) return OpenOutcome{0, ErrTooManyFiles};
    const HostName name = HostNameOfDos(dosName);
    if (name.error != 0) return OpenOutcome{0, name.error};
    HostFile file;
    if (const int error = HostOpenExisting(name, access, &file); error != 0) return OpenOutcome{0, error};
    return OpenOutcome{Adopt(*table, std::move(file), access), 0};
}

OpenOutcome CreateOrEmptyFile(std::string_view dosName) {
    HandleTableOfRun::Slots* table = TableNow();
    if (table == nullptr) return OpenOutcome{0, ErrTooManyFiles};
    const HostName name = HostNameOfDos(dosName);
    if (name.error != 0) return OpenOutcome{0, name.error};
    HostFile file;
    if (const int error = HostCreateOrEmpty(name, &file); error != 0) return OpenOutcome{0, error};
    return OpenOutcome{Adopt(*table, std::move(file), FileAccess::Write, /*writtenEnd=*/0), 0};
}

int CreateEmptyFile(std::string_view dosName) {
    const HostName name = HostNameOfDos(dosName);
    if (name.error != 0) return name.error;
    return HostCreateExclusive(name);
}

ReadOutcome ReadHandle(FileHandle handle, void* buffer, std::size_t size) {
    OpenFile* file = Lookup(handle);
    if (file == nullptr) return ReadOutcome{0, ErrBadFileNumber};
    if (file->access == FileAccess::Write) return ReadOutcome{0, ErrAccessDenied};
    file->writtenEnd = -1;
    if (ReadEndsHere()) return ReadOutcome{};
    const HostTransfer read = HostRead(file->file, buffer, size);
    return ReadOutcome{read.count, read.error};
}

ReadOutcome ReadHandleAt(FileHandle handle, std::int64_t position, void* buffer, std::size_t size) {
    OpenFile* file = Lookup(handle);
    if (file == nullptr) return ReadOutcome{0, ErrBadFileNumber};
    if (file->access == FileAccess::Write) return ReadOutcome{0, ErrAccessDenied};
    if (ReadEndsHere()) return ReadOutcome{};
    const HostTransfer read = HostReadAt(file->file, position, buffer, size);
    return ReadOutcome{read.count, read.error};
}

namespace {

void CutAtPositionAndClose(OpenFile& file) {
    CutAtPosition(file);
    file.file.Close();
}

// WriteHandle of a handle found open.
int WriteOpenFile(OpenFile* file, const void* data, std::size_t size) {
    if (file->access == FileAccess::Read) return ErrAccessDenied;
    const int error = HostWrite(file->file, data, size);
    if (error != ErrNone) {
        file->writtenEnd = -1;
    } else if (file->writtenEnd >= 0) {
        file->writtenEnd += static_cast<std::int64_t>(size);
    }
    return error;
}

}  // namespace

int WriteHandle(FileHandle handle, const void* data, std::size_t size) {
    OpenFile* file = Lookup(handle);
    return file != nullptr ? WriteOpenFile(file, data, size) : ErrBadFileNumber;
}

int WriteCutAndClose(FileHandle handle, const void* data, std::size_t size) {
    OpenFile* file = Lookup(handle);
    if (file == nullptr) return ErrBadFileNumber;
    const int error = WriteOpenFile(file, data, size);
    if (error == ErrNone) CutAtPositionAndClose(*file);
    return error;
}

int WriteHandleAt(FileHandle handle, std::int64_t position, const void* data, std::size_t size) {
    OpenFile* file = Lookup(handle);
    if (file == nullptr) return ErrBadFileNumber;
    if (file->access == FileAccess::Read) return ErrAccessDenied;
    file->writtenEnd = -1;
    return HostWriteAt(file->file, position, data, size);
}

LengthOutcome FileLength(FileHandle handle) {
    OpenFile* file = Lookup(handle);
    if (file == nullptr) return LengthOutcome{0, ErrBadFileNumber};
    LengthOutcome outcome;
    outcome.error = HostLength(file->file, &outcome.length);
    return outcome;
}

bool IsOpenHandle(FileHandle handle) { return Lookup(handle) != nullptr; }

void TruncateAtPosition(FileHandle handle) {
    if (OpenFile* file = Lookup(handle)) CutAtPosition(*file);
}

void CloseFile(FileHandle handle) {
    // A slot whose file is closed is free.
    if (OpenFile* file = Lookup(handle)) file->file.Close();
}

void CutAndCloseFile(FileHandle handle) {
    if (OpenFile* file = Lookup(handle)) CutAtPositionAndClose(*file);
}

void CloseAllFiles() {
    if (HandleTableOfRun::Slots* table = TableNow()) table->files.clear();
}

void SetReadEndFault(int goodReads) { readsBeforeEnd = goodReads < 0 ? -1 : goodReads; }

void SetReadHook(void (*hook)()) { readHook = hook; }
