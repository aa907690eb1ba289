// The host process on POSIX: getenv, write(2) to the standard streams, and
// the signal set-up: SIGINT notes a break request, SIGTERM and SIGHUP a
// request to end; SIGPIPE and SIGXFSZ are ignored so that a closed pipe or a
// file-size limit show up as failed writes instead of ending the process.
#include "host/process.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string>

namespace {

// What Ctrl+C and the requests to end call; set once, before the handlers
// are installed.
void (*breakCallback)() = nullptr;
void (*endCallback)(int) = nullptr;
volatile std::sig_atomic_t endRequested = 0;

// Once a request to end has come, a stream that would make the write wait
// is given up too: the process is to end, not to wait for a reader.
void WriteAll(int fd, std::string_view text) {
    while (!text.empty()) {
        if (endRequested != 0) {
            pollfd ready{fd, POLLOUT, 0};
            if (::poll(&ready, 1, 0) != 1 || (ready.revents & POLLOUT) == 0) return;
        }
        const ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0 && errno == EINTR && endRequested == 0) continue;
        if (n <= 0) return;   // nothing to be done about a failing stream
        text.remove_prefix(static_cast<std::size_t>(n));
    }
}

void OnInterrupt(int) { breakCallback(); }

void OnEndRequest(int signalNumber) {
    endRequested = 1;
    endCallback(signalNumber);
}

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

void HostInstallBreakHandler(void (*onBreak)(), void (*onEnd)(int)) {
    breakCallback = onBreak;
    endCallback = onEnd;
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    // Not restarted: a write that waits for its reader is cut short.
    struct sigaction end {};
    end.sa_handler = OnEndRequest;
    sigemptyset(&end.sa_mask);
    for (const int signalNumber : {SIGTERM, SIGHUP}) {
        struct sigaction found {};
        sigaction(signalNumber, nullptr, &found);
        if (found.sa_handler != SIG_IGN) sigaction(signalNumber, &end, nullptr);   // nohup's stays
    }
    Ignore(SIGPIPE);
    Ignore(SIGXFSZ);
}

bool HostEndRequested() { return endRequested != 0; }

void HostEndBySignal(int signalNumber) {
    ::signal(signalNumber, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signalNumber);
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(signalNumber);
    ::_exit(128 + signalNumber);
}
