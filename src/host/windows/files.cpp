// The host's files on Windows: handles from CreateFileW with every sharing
// right granted (read, write and delete), so that the program that keeps the
// database may write it during a run; reads and writes at a position,
// lengths, cuts, and deletion that removes a link itself, never its target.
#include "host/files.h"

#include <windows.h>

#include <algorithm>

#include "host/error_numbers.h"
#include "host/short_write.h"
#include "host/windows/error_numbers.h"
#include "host/windows/names.h"

namespace {

constexpr DWORD ShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// ReadFile and WriteFile move at most this much at once.
constexpr std::size_t Chunk = 1u << 30;

HANDLE Handle(const HostFile& file) { return reinterpret_cast<HANDLE>(file.Native()); }

HostFile FromHandle(HANDLE handle) {
    if (handle == INVALID_HANDLE_VALUE) return HostFile();
    return HostFile(reinterpret_cast<std::intptr_t>(handle));
}

DWORD DesiredAccess(HostAccess access) {
    switch (access) {
        case HostAccess::Read: return GENERIC_READ;
        case HostAccess::Write: return GENERIC_WRITE;
        case HostAccess::ReadWrite: return GENERIC_READ | GENERIC_WRITE;
    }
    return GENERIC_READ;
}

HostFile Open(const HostName& name, DWORD access, DWORD disposition) {
    return FromHandle(::CreateFileW(name.path.c_str(), access, ShareAll, nullptr, disposition,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
}

int Mapped(const HostName& name) { return PlatformErrorNumber(::GetLastError(), name.path); }

int LastError() { return WindowsErrorNumber(::GetLastError()); }

OVERLAPPED At(std::int64_t position) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(static_cast<std::uint64_t>(position) & 0xFFFFFFFFu);
    at.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(position) >> 32);
    return at;
}

// Reads until `size` bytes or the end of the file, at the file's position or
// at `position` when it is not negative. Reading at a position moves the
// file's position too, so it is put back afterwards.
HostTransfer ReadAll(HostFile& file, std::int64_t position, void* buffer, std::size_t size) {
    HostTransfer outcome;
    LARGE_INTEGER saved{};
    if (position >= 0 && !::SetFilePointerEx(Handle(file), LARGE_INTEGER{}, &saved, FILE_CURRENT)) {
        outcome.error = LastError();
        return outcome;
    }
    char* p = static_cast<char*>(buffer);
    while (outcome.count < size) {
        const DWORD ask = static_cast<DWORD>(std::min(size - outcome.count, Chunk));
        DWORD got = 0;
        OVERLAPPED at = At(position + static_cast<std::int64_t>(outcome.count));
        if (!::ReadFile(Handle(file), p + outcome.count, ask, &got, position >= 0 ? &at : nullptr)) {
            const DWORD code = ::GetLastError();
            if (code == ERROR_HANDLE_EOF || code == ERROR_BROKEN_PIPE) break;
            outcome.error = WindowsErrorNumber(code);
            break;
        }
        if (got == 0) break;
        outcome.count += got;
    }
    if (position >= 0) ::SetFilePointerEx(Handle(file), saved, nullptr, FILE_BEGIN);
    return outcome;
}

// One WriteFile of at most a chunk, at the file's position or at `position`
// when it is not negative.
HostTransfer WriteOnce(HostFile& file, std::int64_t position, const char* bytes, std::size_t size) {
    DWORD put = 0;
    OVERLAPPED at = At(position);
    if (!::WriteFile(Handle(file), bytes, static_cast<DWORD>(std::min(size, Chunk)), &put,
                     position >= 0 ? &at : nullptr)) {
        return HostTransfer{0, LastError()};
    }
    return HostTransfer{put, ErrNone};
}

int WriteAll(HostFile& file, std::int64_t position, const void* data, std::size_t size) {
    return WriteEveryByte(data, size, [&](const char* bytes, std::size_t count, std::size_t done) {
        return WriteOnce(file, position < 0 ? position : position + static_cast<std::int64_t>(done), bytes, count);
    });
}

bool IsDirectory(HANDLE handle) {
    BY_HANDLE_FILE_INFORMATION info{};
    return ::GetFileInformationByHandle(handle, &info) && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::wstring_view LastComponent(std::wstring_view path) {
    const std::size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring_view::npos ? path : path.substr(slash + 1);
}

// True when the handle is on the entry `path` names and not on what a link
// there points at: a host that follows links even when told not to (Wine)
// would otherwise delete the target.
bool IsTheEntryItself(HANDLE handle, const std::wstring& path) {
    std::wstring opened(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = ::GetFinalPathNameByHandleW(handle, opened.data(), static_cast<DWORD>(opened.size()),
                                                    FILE_NAME_OPENED);
        if (n == 0) return true;   // nothing to compare with: trust the open
        if (n < opened.size()) {
            opened.resize(n);
            break;
        }
        opened.resize(n);
    }
    const std::wstring_view mine = LastComponent(path);
    const std::wstring_view seen = LastComponent(opened);
    return ::CompareStringOrdinal(mine.data(), static_cast<int>(mine.size()), seen.data(),
                                  static_cast<int>(seen.size()), TRUE) == CSTR_EQUAL;
}

// Opens an existing entry to empty it: the entry itself, never followed
// if it is a link (which is refused, its target untouched), and only a file
// of its own.
int OpenToEmpty(const HostName& name, HostFile* file) {
    HostFile opened = FromHandle(::CreateFileW(name.path.c_str(), GENERIC_WRITE | FILE_READ_ATTRIBUTES, ShareAll,
                                               nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!opened.IsOpen()) return Mapped(name);
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(Handle(opened), &info)) return LastError();
    if ((info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) != 0 ||
        !IsTheEntryItself(Handle(opened), name.path)) {
        return ErrAccessDenied;
    }
    *file = std::move(opened);
    return ErrNone;
}

}  // namespace

void HostFile::Close() {
    if (native_ != -1) ::CloseHandle(reinterpret_cast<HANDLE>(native_));
    native_ = -1;
}

int HostOpenExisting(const HostName& name, HostAccess access, HostFile* file) {
    HostFile opened = Open(name, DesiredAccess(access), OPEN_EXISTING);
    if (!opened.IsOpen()) return Mapped(name);
    if (IsDirectory(Handle(opened))) return ErrAccessDenied;
    *file = std::move(opened);
    return ErrNone;
}

int HostCreateOrEmpty(const HostName& name, HostFile* file) {
    // A new file is created exclusively; an existing entry is opened itself,
    // not followed if it is a link (which is refused, its target untouched),
    // and emptied.
    HostFile opened = Open(name, GENERIC_WRITE, CREATE_NEW);
    if (!opened.IsOpen()) {
        if (::GetLastError() != ERROR_FILE_EXISTS) return Mapped(name);
        if (const int error = OpenToEmpty(name, &opened); error != ErrNone) return error;
        if (!::SetEndOfFile(Handle(opened))) return LastError();
    }
    *file = std::move(opened);
    return ErrNone;
}

int HostCreateExclusive(const HostName& name) {
    HostFile created = Open(name, GENERIC_WRITE, CREATE_NEW);
    if (!created.IsOpen()) {
        const DWORD code = ::GetLastError();
        return code == ERROR_FILE_EXISTS ? ErrNone : PlatformErrorNumber(code, name.path);
    }
    return ErrNone;
}

HostTransfer HostRead(HostFile& file, void* buffer, std::size_t size) { return ReadAll(file, -1, buffer, size); }

HostTransfer HostReadAt(HostFile& file, std::int64_t position, void* buffer, std::size_t size) {
    return ReadAll(file, position, buffer, size);
}

int HostWrite(HostFile& file, const void* data, std::size_t size) { return WriteAll(file, -1, data, size); }

int HostWriteAt(HostFile& file, std::int64_t position, const void* data, std::size_t size) {
    return WriteAll(file, position, data, size);
}

int HostLength(HostFile& file, std::int64_t* length) {
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(Handle(file), &size)) return LastError();
    *length = size.QuadPart;
    return ErrNone;
}

void HostTruncateAtPosition(HostFile& file) {
    LARGE_INTEGER position{};
    LARGE_INTEGER size{};
    if (!::SetFilePointerEx(Handle(file), LARGE_INTEGER{}, &position, FILE_CURRENT)) return;
    if (::GetFileSizeEx(Handle(file), &size) && size.QuadPart == position.QuadPart) return;
    (void)::SetEndOfFile(Handle(file));
}

int HostMayWrite(const HostName& name) {
    const DWORD attributes = ::GetFileAttributesW(name.path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const int error = Mapped(name);
        return error == ErrPathNotFound ? ErrFileNotFound : error;
    }
    if (EntryKindOf(attributes) != HostEntryKind::File && EntryKindOf(attributes) != HostEntryKind::Link) {
        return ErrFileNotFound;
    }
    return (attributes & FILE_ATTRIBUTE_READONLY) ? ErrAccessDenied : ErrNone;
}

int HostReplace(const HostName& from, const HostName& to) {
    // One rename that replaces the entry there: a link is replaced itself.
    // A file someone holds open cannot be replaced, whether or not they
    // share its deletion (ERROR_ACCESS_DENIED), nor a directory.
    if (::MoveFileExW(from.path.c_str(), to.path.c_str(), MOVEFILE_REPLACE_EXISTING)) return ErrNone;
    const DWORD error = ::GetLastError();
    if (error == ERROR_FILE_NOT_FOUND) return ErrFileNotFound;
    return PlatformErrorNumber(error, to.path);
}

int HostDelete(const HostName& name) {
    // The entry itself is opened (a link is not followed) and marked for
    // deletion through that handle, which removes a link or junction and
    // leaves what it points at.
    HostFile entry = FromHandle(::CreateFileW(name.path.c_str(), DELETE | FILE_READ_ATTRIBUTES, ShareAll, nullptr,
                                              OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS,
                                              nullptr));
    if (!entry.IsOpen()) {
        const int error = Mapped(name);
        return error == ErrPathNotFound ? ErrFileNotFound : error;
    }
    if (!IsTheEntryItself(Handle(entry), name.path)) return ErrAccessDenied;
    FILE_DISPOSITION_INFO dispose{TRUE};
    if (!::SetFileInformationByHandle(Handle(entry), FileDispositionInfo, &dispose, sizeof dispose)) {
        return LastError();
    }
    return ErrNone;
}

int HostEntryKindOf(const HostName& name, HostEntryKind* kind) {
    // Opened as any program opens it, so that a link leads where it points.
    HostFile entry = FromHandle(::CreateFileW(name.path.c_str(), FILE_READ_ATTRIBUTES, ShareAll, nullptr,
                                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!entry.IsOpen()) return Mapped(name);
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(Handle(entry), &info)) return LastError();
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) {
        *kind = HostEntryKind::Other;
    } else {
        *kind = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? HostEntryKind::Directory : HostEntryKind::File;
    }
    return ErrNone;
}

int HostMayWriteDirectory(const HostName& directory) {
    // Asking for the rights to add and remove entries checks them, and
    // changes nothing.
    HostFile opened = FromHandle(::CreateFileW(directory.path.c_str(), FILE_ADD_FILE | FILE_DELETE_CHILD, ShareAll,
                                               nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (opened.IsOpen()) return ErrNone;
    const int error = Mapped(directory);
    return error == ErrFileNotFound ? ErrPathNotFound : error;
}

int HostCreateRefusal(const HostName& name) {
    const DWORD attributes = ::GetFileAttributesW(name.path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD code = ::GetLastError();
        if (code != ERROR_FILE_NOT_FOUND) return PlatformErrorNumber(code, name.path);
        // Nothing there: the exclusive create needs to add to the directory.
        HostName directory;
        const std::size_t slash = name.path.find_last_of(L"\\/");
        directory.path = slash == std::wstring::npos ? std::wstring(L".") : name.path.substr(0, slash);
        if (directory.path.empty() || directory.path.back() == L':') directory.path += L'\\';
        return HostMayWriteDirectory(directory);
    }
    // An entry there: opened as the create opens it to empty it, which
    // changes nothing until the cut.
    HostFile opened;
    return OpenToEmpty(name, &opened);
}
