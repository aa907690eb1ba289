// DOS names on Windows: joined and handed to Windows, whose own rules
// apply (letter case, "." and "..", trailing dots and spaces), as for every
// other Windows program. Each name becomes its full path in the long form,
// so that a name longer than the Windows path limit works too. Listings are
// read from Windows each time (FindFirstFileExW): nothing of a directory is
// kept.
#include "host/names.h"

#include <windows.h>

#include <utility>

#include "host/ascii_case.h"
#include "host/cp437.h"
#include "host/cp437_names.h"
#include "host/error_numbers.h"
#include "host/names_testing.h"
#include "host/windows/error_numbers.h"
#include "host/windows/names.h"

namespace {

int listingReads = 0;

bool IsSlash(wchar_t c) { return c == L'\\' || c == L'/'; }

// The full path of a Windows path, as Windows itself resolves it.
std::wstring FullPathOf(const std::wstring& path) {
    std::wstring full(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = ::GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
        if (n == 0) return path;
        if (n < full.size()) {
            full.resize(n);
            return full;
        }
        full.resize(n);
    }
}

bool Exists(const std::wstring& path) {
    return ::GetFileAttributesW(LongPathForm(FullPathOf(path)).c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Valid UTF-8 as UTF-16.
std::wstring WideFromUtf8(std::string_view utf8) {
    const int size = static_cast<int>(utf8.size());
    const int n = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(n > 0 ? n : 0), L'\0');
    if (n > 0) ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, wide.data(), n);
    return wide;
}

// `path` with a component added: its code page 437 characters, unless
// nothing there is so named and its bytes are UTF-8 beyond ASCII (a
// romlist.cfg saved as UTF-8 without the mark) naming something that is.
void AppendComponent(std::wstring& path, std::string_view component) {
    if (!IsSlash(path.back())) path += L'\\';
    const std::size_t end = path.size();
    path += WideFromDosBytes(component);
    if (!IsUtf8BeyondAscii(component) || Exists(path)) return;
    std::wstring asUtf8 = path.substr(0, end) + WideFromUtf8(component);
    if (Exists(asUtf8)) path = std::move(asUtf8);
}

// Where a name starts: the drive's root or its DOS_DRIVE_X directory, the
// root of the current drive, or the current directory.
std::wstring StartOf(const DosName& name) {
    switch (name.start) {
        case DosStart::Drive:
            if (name.driveRoot) return WideFromDosBytes(*name.driveRoot);
            return std::wstring{static_cast<wchar_t>(name.drive), L':', L'\\'};
        case DosStart::Root:
            return L"\\";
        case DosStart::CurrentDirectory:
            break;
    }
    return L".";
}

HostName NameOf(std::wstring path) {
    HostName name;
    name.path = std::move(path);
    return name;
}

// A directory search, closed when dropped.
struct Search {
    HANDLE handle;
    explicit Search(HANDLE h) : handle(h) {}
    Search(const Search&) = delete;
    Search& operator=(const Search&) = delete;
    ~Search() {
        if (handle != INVALID_HANDLE_VALUE) ::FindClose(handle);
    }
};

}  // namespace

std::wstring WideFromDosBytes(std::string_view bytes) {
    std::wstring wide;
    wide.reserve(bytes.size());
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        wide += b < 0x80 ? static_cast<wchar_t>(b) : static_cast<wchar_t>(Cp437CodePoint(b));
    }
    return wide;
}

std::string DosBytesFromWide(std::wstring_view wide) {
    std::string bytes;
    bytes.reserve(wide.size());
    for (const wchar_t c : wide) {
        if (c < 0x80) {
            bytes += static_cast<char>(c);
            continue;
        }
        char found = '?';
        for (unsigned b = 0x80; b <= 0xFF; ++b) {
            if (Cp437CodePoint(static_cast<unsigned char>(b)) == c) {
                found = static_cast<char>(b);
                break;
            }
        }
        bytes += found;
    }
    return bytes;
}

std::wstring LongPathForm(const std::wstring& fullPath) {
    if (fullPath.rfind(L"\\\\?\\", 0) == 0 || fullPath.rfind(L"\\\\.\\", 0) == 0) return fullPath;
    if (fullPath.size() >= 2 && IsSlash(fullPath[0]) && IsSlash(fullPath[1])) {
        return L"\\\\?\\UNC\\" + fullPath.substr(2);
    }
    if (fullPath.size() >= 2 && fullPath[1] == L':') return L"\\\\?\\" + fullPath;
    return fullPath;
}

std::wstring WindowsPathOf(const DosName& name) {
    std::wstring path = StartOf(name);
    for (const std::string& component : name.components) AppendComponent(path, component);
    return LongPathForm(FullPathOf(path));
}

HostName HostNameOf(const DosName& name) {
    HostName host = NameOf(WindowsPathOf(name));
    host.error = name.error;
    return host;
}

HostName HostDirectoryOf(const DosName& directory) { return HostNameOf(directory); }

HostName HostNameIn(const HostName& directory, std::string_view entryName) {
    std::wstring path = directory.path;
    if (!path.empty() && !IsSlash(path.back())) path += L'\\';
    path += WideFromDosBytes(entryName);
    return NameOf(std::move(path));
}

HostName HostNameIn(const HostName& directory, const HostEntry& entry) { return HostNameIn(directory, entry.name); }

HostEntryKind EntryKindOf(std::uint32_t attributes) {
    if (attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_DEVICE)) {
        return HostEntryKind::Other;
    }
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return HostEntryKind::Link;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return HostEntryKind::Directory;
    return HostEntryKind::File;
}

int HostListDirectory(const HostName& directory, const HostEntryFilter& filter, std::vector<HostEntry>* entries) {
    entries->clear();
    // A name without wildcards is looked up; otherwise every entry is read
    // and filtered here by its long name (the file system's own wildcards
    // would also match short 8.3 names).
    std::wstring pattern = directory.path;
    if (!pattern.empty() && pattern.back() != L'\\') pattern += L'\\';
    pattern += filter.whole ? WideFromDosBytes(filter.text) : std::wstring(L"*");

    ++listingReads;
    WIN32_FIND_DATAW found;
    const Search search(::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr,
                                           FIND_FIRST_EX_LARGE_FETCH));
    if (search.handle == INVALID_HANDLE_VALUE) {
        const DWORD code = ::GetLastError();
        // A directory without the name (or an empty drive root) lists nothing.
        if (code == ERROR_FILE_NOT_FOUND || code == ERROR_NO_MORE_FILES) return ErrNone;
        return PlatformErrorNumber(code, directory.path);
    }
    do {
        const std::wstring_view wide = found.cFileName;
        if (wide == L"." || wide == L"..") continue;
        std::string name = DosBytesFromWide(wide);
        if (WideFromDosBytes(name) != wide || !PassesFilter(name, filter)) continue;   // a name code page 437 lacks
        entries->push_back(HostEntry{std::move(name), EntryKindOf(found.dwFileAttributes)});
    } while (::FindNextFileW(search.handle, &found));
    const DWORD code = ::GetLastError();
    return code == ERROR_NO_MORE_FILES ? ErrNone : WindowsErrorNumber(code);
}

// A path as it is written on Windows (without the long-form prefix), in
// UTF-8.
std::string HostPathForReading(const HostName& name) {
    std::wstring path = name.path;
    if (path.rfind(L"\\\\?\\UNC\\", 0) == 0) {
        path = L"\\\\" + path.substr(8);
    } else if (path.rfind(L"\\\\?\\", 0) == 0) {
        path = path.substr(4);
    }
    if (path.empty()) return {};
    const int size = static_cast<int>(path.size());
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, path.data(), size, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(n), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, path.data(), size, utf8.data(), n, nullptr, nullptr);
    return utf8;
}

// A path on Windows is whole already.
std::string HostFullPathForReading(const HostName& name) { return HostPathForReading(name); }

// Names from a listing are in the program's bytes already.
std::string HostEntryForReading(std::string_view entryName) { return Cp437AsUtf8(entryName); }

// Nothing of a directory is kept: Windows finds every name itself.
struct HostNamesOfRun::Kept {};
HostNamesOfRun::HostNamesOfRun() : kept_(std::make_unique<Kept>()) {}
HostNamesOfRun::~HostNamesOfRun() = default;

std::string HostCureFor(const DosName& name, int error) {
    if (name.error != 0 || name.start != DosStart::Drive) return {};
    const std::string variable = std::string("DOS_DRIVE_") + name.drive;
    if (!name.driveRoot) {
        const wchar_t root[] = {static_cast<wchar_t>(name.drive), L':', L'\\', L'\0'};
        if (error != ErrDriveNotAvailable || ::GetDriveTypeW(root) != DRIVE_NO_ROOT_DIR) return {};
        // The example names a drive other than the missing one.
        const char example = name.drive == 'C' ? 'D' : 'C';
        return std::string("there is no drive ") + name.drive + ": here; for a site moved from another machine, set " +
               variable + " to the directory that holds its drive " + name.drive + ":, e.g. " + variable + "=" +
               example + ":\\bbs";
    }
    if (error != ErrPathNotFound && error != ErrFileNotFound && error != ErrDriveNotAvailable) return {};
    const DWORD attributes = ::GetFileAttributesW(LongPathForm(FullPathOf(WideFromDosBytes(*name.driveRoot))).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return {};
    return variable + " is set to " + Cp437Readable(*name.driveRoot) + ", which is not a directory here";
}
// Every listing is read from the host.
int HostListingReads() { return listingReads; }

std::string_view HostNamesHelp() {
    return "Names are DOS names: \\ or / separate components, and a drive X: is\n"
           "that drive, or the directory in the environment variable DOS_DRIVE_X\n"
           "when it is set (e.g. DOS_DRIVE_C=D:\\bbs for a site moved from DOS).\n";
}
