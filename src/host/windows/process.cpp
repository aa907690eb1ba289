// The host process on Windows: the environment, the standard streams, and
// the console's control events: Ctrl+C and Ctrl+Break note a break request;
// closing the console window (or logging off) does too, and then waits for
// the run to honour it, since the process is ended as soon as the handler
// returns.
#include "host/process.h"

#include <windows.h>

#include <string>

#include "host/windows/names.h"

namespace {

// What Ctrl+C calls; set once, before the handler is installed.
void (*breakCallback)() = nullptr;

// A console shows UTF-16 as it is, whatever its code page.
void WriteToConsole(HANDLE console, std::string_view utf8) {
    const int size = static_cast<int>(utf8.size());
    const int n = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
    if (n <= 0) return;
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), n);
    std::wstring_view left = wide;
    while (!left.empty()) {
        const DWORD chunk = left.size() > 0x4000 ? 0x4000 : static_cast<DWORD>(left.size());
        DWORD written = 0;
        if (!::WriteConsoleW(console, left.data(), chunk, &written, nullptr) || written == 0) return;
        left.remove_prefix(written);
    }
}

// The standard streams carry Windows text: each line end goes out as CR LF;
// the text, UTF-8, goes to a console as its characters and elsewhere as its
// bytes.
void WriteAll(DWORD which, std::string_view text) {
    std::string out;
    out.reserve(text.size() + 16);
    for (const char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    HANDLE handle = ::GetStdHandle(which);
    DWORD mode = 0;
    if (::GetConsoleMode(handle, &mode)) {
        WriteToConsole(handle, out);
        return;
    }
    std::string_view left = out;
    while (!left.empty()) {
        const DWORD chunk = left.size() > 0x10000 ? 0x10000 : static_cast<DWORD>(left.size());
        DWORD written = 0;
        if (!::WriteFile(handle, left.data(), chunk, &written, nullptr) || written == 0) return;
        left.remove_prefix(written);
    }
}

// Windows gives a console program about five seconds after a close before
// it ends the process; the run's own end (ExitProcess) usually comes first.
constexpr DWORD CloseGraceMilliseconds = 4500;

BOOL WINAPI OnControlEvent(DWORD event) {
    breakCallback();
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) return TRUE;
    ::Sleep(CloseGraceMilliseconds);
    return TRUE;
}

}  // namespace

bool HostEnvironmentVariable(std::string_view name, std::string* value) {
    const std::wstring wideName = WideFromDosBytes(name);
    std::wstring wide(256, L'\0');
    for (;;) {
        ::SetLastError(ERROR_SUCCESS);
        const DWORD n = ::GetEnvironmentVariableW(wideName.c_str(), wide.data(), static_cast<DWORD>(wide.size()));
        if (n == 0) {
            if (::GetLastError() == ERROR_ENVVAR_NOT_FOUND) return false;
            value->clear();
            return true;
        }
        if (n < wide.size()) {
            wide.resize(n);
            *value = DosBytesFromWide(wide);
            return true;
        }
        wide.resize(n);
    }
}

void HostWriteStandardOutput(std::string_view text) { WriteAll(STD_OUTPUT_HANDLE, text); }

void HostWriteStandardError(std::string_view text) { WriteAll(STD_ERROR_HANDLE, text); }

std::string_view HostDocumentation() { return "README.txt, which comes with romlist.exe in its zip"; }

void HostInstallBreakHandler(void (*onBreak)(), void (*)(int)) {
    breakCallback = onBreak;
    ::SetConsoleCtrlHandler(nullptr, FALSE);   // Ctrl+C is delivered even when started with it off
    ::SetConsoleCtrlHandler(OnControlEvent, TRUE);
    ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
}

// Windows sends no request to end but the console's close, which is a break.
bool HostEndRequested() { return false; }

void HostEndBySignal(int signalNumber) { ::ExitProcess(static_cast<UINT>(128 + signalNumber)); }
