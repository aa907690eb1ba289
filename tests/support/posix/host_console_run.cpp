// Line-mode output on POSIX: standard output on a pipe for the script.
#include "support/host_console_run.h"

#include <unistd.h>

#include <cstdio>

// Nothing is read until the script has ended, so its output must fit the pipe's buffer; restoring
// descriptor 1 drops the last write end, which lets the read loop finish.
std::string LineModeOutput(const std::function<void()>& script) {
    int ends[2];
    if (::pipe(ends) != 0) return "<no pipe>";
    // Text buffered earlier would otherwise be flushed into the pipe.
    std::fflush(stdout);
    const int saved = ::dup(STDOUT_FILENO);
    ::dup2(ends[1], STDOUT_FILENO);
    ::close(ends[1]);
    RunOnHostConsole(script);
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);
    std::string out;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(ends[0], buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<std::size_t>(n));
    ::close(ends[0]);
    return out;
}
