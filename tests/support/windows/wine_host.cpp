// Reaching the host below Wine: Wine's own exports, looked up at run time
// so that the tests also run on Windows itself.
#include "support/wine_host.h"

#include <windows.h>

// Detects Wine and uses it to name and start things on the host. Each Wine export is looked up by
// name, so on Windows itself the lookup yields null and the callers get false or an empty path.
bool UnderWine() { return ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr; }

std::string HostPathOf(const std::filesystem::path& path) {
    using UnixName = char* (*)(const wchar_t*);
    const auto unixName = reinterpret_cast<UnixName>(reinterpret_cast<void (*)()>(
        ::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (unixName == nullptr) return {};
    char* name = unixName(path.c_str());
    if (name == nullptr) return {};
    // Copied first, because the buffer belongs to the process heap and is released next.
    std::string host = name;
    ::HeapFree(::GetProcessHeap(), 0, name);
    return host;
}

bool RunOnHost(std::wstring commandLine, const std::function<bool()>& done) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                          &process)) {
        return false;
    }
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    // Success is decided by done() alone, not by the process's exit: up to 500 checks, 10 ms
    // apart, about 5 s.
    for (int waited = 0; waited < 5000; waited += 10) {
        if (done()) return true;
        ::Sleep(10);
    }
    return false;
}
