// Line-mode output on Windows: the standard output handle on a pipe for the
// script. The pipe holds more than any script writes.
#include "support/host_console_run.h"

#include <windows.h>

#include <cstdio>

std::string LineModeOutput(const std::function<void()>& script) {
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    if (!::CreatePipe(&readEnd, &writeEnd, nullptr, 1u << 20)) return "<no pipe>";
    std::fflush(stdout);
    HANDLE saved = ::GetStdHandle(STD_OUTPUT_HANDLE);
    ::SetStdHandle(STD_OUTPUT_HANDLE, writeEnd);
    RunOnHostConsole(script);
    ::SetStdHandle(STD_OUTPUT_HANDLE, saved);
    ::CloseHandle(writeEnd);
    std::string out;
    char buffer[4096];
    DWORD got = 0;
    while (::ReadFile(readEnd, buffer, sizeof buffer, &got, nullptr) && got > 0) out.append(buffer, got);
    ::CloseHandle(readEnd);
    return out;
}
