// DOS names on Windows: joined, not resolved, since the file system's own
// letter case rules apply. Each name becomes a full path in the long form,
// so that a name longer than the Windows path limit works and no component
// is trimmed or taken for a device on the way.
#include "system/host_names.h"

#include <windows.h>

#include "system/cp437.h"
#include "system/host_names_windows.h"

namespace {

bool IsSlash(wchar_t c) { return c == L'\\' || c == L'/'; }

// The full form of a Windows path, as Windows itself resolves it.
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

// Where the components of a full path begin: after "X:\", after
// "\\server\share\" or after a long-form prefix of either.
std::size_t RootLength(const std::wstring& path) {
    std::size_t at = 0;
    if (path.rfind(L"\\\\?\\UNC\\", 0) == 0) {
        at = 8;
    } else if (path.rfind(L"\\\\?\\", 0) == 0 || path.rfind(L"\\\\.\\", 0) == 0) {
        at = 4;
        if (path.size() >= at + 2 && path[at + 1] == L':') return std::min(path.size(), at + 3);
        return std::min(path.size(), at + path.substr(at).find(L'\\') + 1);
    } else if (path.size() >= 2 && path[1] == L':') {
        return std::min<std::size_t>(path.size(), 3);
    } else if (path.size() >= 2 && IsSlash(path[0]) && IsSlash(path[1])) {
        at = 2;
    } else {
        return 0;
    }
    // server\share\ of a UNC path
    for (int parts = 0; parts < 2 && at < path.size(); ++parts) {
        while (at < path.size() && !IsSlash(path[at])) ++at;
        if (at < path.size()) ++at;
    }
    return at;
}

// Appends a component to a full path, "." and ".." resolved as Windows
// does: ".." never climbs above the root.
void Append(std::wstring& path, std::size_t rootLength, const std::wstring& component) {
    if (component == L".") return;
    if (component == L"..") {
        while (path.size() > rootLength && IsSlash(path.back())) path.pop_back();
        while (path.size() > rootLength && !IsSlash(path.back())) path.pop_back();
        return;
    }
    if (!path.empty() && !IsSlash(path.back())) path += L'\\';
    path += component;
}

// The directory a name starts at, as a full path.
std::wstring StartOf(const DosName& name) {
    switch (name.start) {
        case DosStart::Drive:
            if (name.driveRoot) return FullPathOf(WideFromDosBytes(*name.driveRoot));
            return std::wstring{static_cast<wchar_t>(name.drive), L':', L'\\'};
        case DosStart::Root:
            return FullPathOf(L"\\");
        case DosStart::CurrentDirectory:
            break;
    }
    return FullPathOf(L".");
}

HostName NameOf(std::wstring path) {
    HostName name;
    name.path = std::move(path);
    return name;
}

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
    std::wstring path = LongPathForm(StartOf(name));
    const std::size_t rootLength = RootLength(path);
    for (const std::string& component : name.components) Append(path, rootLength, WideFromDosBytes(component));
    return path;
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

// Nothing of a directory is kept: Windows finds every name itself.
void HostNoteCreated(const HostName&) {}
void HostNoteRemoved(const HostName&) {}
void HostForgetNames() {}
