// Starting the program under test on Windows: CreateProcessW with pipes for
// its output and the NUL device for its input, so that it runs in line mode.
// Running as another user, process limits and the hooks into the running
// child are POSIX only.
#include "support/run_program.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <map>
#include <thread>

namespace {

// Converts in two passes: the first call only measures, the second fills a string of that size.
// Lengths are passed explicitly, so no terminator is counted. Empty text returns early because
// MultiByteToWideChar rejects a length of zero.
std::wstring Wide(const std::string& text) {
    if (text.empty()) return {};
    const int n = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
    return wide;
}

// One argument as CommandLineToArgvW reads it back.
std::wstring Quoted(const std::wstring& argument) {
    // An empty argument must still get quotes, or it would vanish from the command line.
    if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos) return argument;
    std::wstring quoted = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes are special only before a quote. There the run is doubled and one more
        // escapes the quote, so a\"b becomes a\\\"b; before any other character the run is copied
        // as it stands.
        quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(backslashes * 2, L'\\');
    return quoted + L"\"";
}

// The test's environment with the run's variables added or replaced; names
// compare ignoring case, as Windows does.
std::wstring EnvironmentBlock(const ProgramRun& run) {
    struct NoCase {
        bool operator()(const std::wstring& a, const std::wstring& b) const {
            return ::CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()),
                                          TRUE) == CSTR_LESS_THAN;
        }
    };
    // With this ordering a run's PATH replaces an inherited Path instead of standing beside it;
    // the entry keeps the spelling inserted first. The map also yields the names sorted.
    std::map<std::wstring, std::wstring, NoCase> variables;
    if (wchar_t* block = ::GetEnvironmentStringsW()) {
        for (const wchar_t* entry = block; *entry != L'\0'; entry += std::wcslen(entry) + 1) {
            const std::wstring text = entry;
            // Searching from index 1 splits "=C:=C:\dir" into the name "=C:" and the value
            // "C:\dir".
            const std::size_t equals = text.find(L'=', 1);   // "=C:=C:\..." entries begin with "="
            if (equals != std::wstring::npos) variables[text.substr(0, equals)] = text.substr(equals + 1);
        }
        ::FreeEnvironmentStringsW(block);
    }
    for (const auto& [name, value] : run.environment) variables[Wide(name)] = Wide(value);
    std::wstring out;
    for (const auto& [name, value] : variables) out += name + L"=" + value + L'\0';
    // Each entry carries its own terminator; this extra one ends the block.
    return out + L'\0';
}

// Blocks until every write end of the pipe is closed, so the parent must close its own copies
// before calling this.
void Drain(HANDLE pipe, std::string* sink) {
    char buffer[65536];
    DWORD got = 0;
    while (::ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) && got > 0) sink->append(buffer, got);
}

}  // namespace

const char* const LineEnd = "\r\n";
const char* const Documentation = "README.txt, which comes with romlist.exe in its zip";

// A cross build under Wine knows the program by its host path, "/..."; the
// Wine drive Z: is the host's root.
std::string RomlistPath() {
    const std::string built = ROMLIST_BINARY;
    return built.rfind('/', 0) == 0 ? "Z:" + built : built;
}

ProgramResult RunRomlist(const ProgramRun& run) { return RunProgram(RomlistPath(), run); }

ProgramResult RunProgram(const std::string& path, const ProgramRun& run) {
    ProgramResult result;
    // Fails the test without starting anything; exitStatus stays -1.
    if (run.unprivileged || run.fileSizeLimit >= 0 || run.inChild || run.whileRunning) {
        ADD_FAILURE() << "other users, limits and hooks into the child are POSIX only";
        return result;
    }
    // Makes the pipe ends and NUL inheritable. The read ends lose that right again below, so the
    // child gets only the ends it uses.
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    HANDLE outRead, outWrite, errRead, errWrite;
    if (!::CreatePipe(&outRead, &outWrite, &inherited, 0) || !::CreatePipe(&errRead, &errWrite, &inherited, 0)) {
        ADD_FAILURE() << "cannot make pipes";
        return result;
    }
    ::SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
    ::SetHandleInformation(errRead, HANDLE_FLAG_INHERIT, 0);
    HANDLE nul = ::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited, OPEN_EXISTING,
                               0, nullptr);

    // No application name is passed to CreateProcessW, so this first token both selects the
    // program and becomes argv[0]; quoting keeps a path with spaces whole.
    std::wstring commandLine = Quoted(Wide(path));
    for (const std::string& argument : run.arguments) commandLine += L" " + Quoted(Wide(argument));
    std::wstring environment = EnvironmentBlock(run);
    const std::wstring directory = Wide(run.directory);

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nul;
    startup.hStdOutput = outWrite;
    // With a shared log nothing is written to the error pipe, so err comes back empty.
    startup.hStdError = run.sharedLog ? outWrite : errWrite;
    PROCESS_INFORMATION process{};
    // CreateProcessW may write into the command line, hence the mutable buffer. The flag for a
    // Unicode environment must accompany the wide block.
    const BOOL started = ::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE,
                                          CREATE_UNICODE_ENVIRONMENT | CREATE_NO_WINDOW, environment.data(),
                                          directory.empty() ? nullptr : directory.c_str(), &startup, &process);
    ::CloseHandle(outWrite);
    ::CloseHandle(errWrite);
    ::CloseHandle(nul);
    if (!started) {
        ADD_FAILURE() << "cannot start " << path << ": error " << ::GetLastError();
        ::CloseHandle(outRead);
        ::CloseHandle(errRead);
        return result;
    }
    // Both pipes are drained at once: read one after the other, a child filling the error pipe
    // would block while the parent waited for its output to end. Each reader has its own string,
    // so no lock is needed.
    std::thread errors(Drain, errRead, &result.err);
    Drain(outRead, &result.out);
    errors.join();
    ::CloseHandle(outRead);
    ::CloseHandle(errRead);
    ::WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    if (::GetExitCodeProcess(process.hProcess, &code)) result.exitStatus = static_cast<int>(code);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return result;
}
