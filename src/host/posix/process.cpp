// The host process on POSIX: getenv, write(2) to the standard streams, and
// the signal set-up: SIGINT notes a break request; SIGPIPE and SIGXFSZ are
// ignored so that a closed pipe or a file-size limit show up as failed
// writes instead of ending the process.
#include "host/process.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace {

// What Ctrl+C calls; set once, before the handler is installed.
void (*breakCallback)() = nullptr;

void WriteAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;   // nothing to be done about a failing stream
        text.remove_prefix(static_cast<std::size_t>(n));
    }
}

void OnInterrupt(int) { breakCallback(); }

void Ignore(int signalNumber) {
    struct sigaction action {};
    action.sa_handler = SIG_IGN;
    sigemptyset(&action.sa_mask);
    sigaction(signalNumber, &action, nullptr);
}

}  // namespace

bool HostEnvironmentVariable(std::string_view name, std::string* value) {
    const char* text = std::getenv(std::string(name).c_str());
    if (text == nullptr) return false;
    value->assign(text);
    return true;
}

void HostWriteStandardOutput(std::string_view text) { WriteAll(STDOUT_FILENO, text); }

void HostWriteStandardError(std::string_view text) { WriteAll(STDERR_FILENO, text); }

std::string_view HostDocumentation() { return "man romlist"; }

void HostInstallBreakHandler(void (*onBreak)()) {
    breakCallback = onBreak;
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    Ignore(SIGPIPE);
    Ignore(SIGXFSZ);
}
