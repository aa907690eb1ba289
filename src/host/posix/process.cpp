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
#include <cstring>

#include "host/byte_words.h"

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

// Where the variable last asked for stood: a drive's variable is read for
// every name on the drive, and a search of the whole environment each time
// costs more than the rest of the name's mapping. While the environment's
// array and that entry of it are the same, the entry is read again at once;
// setenv, putenv and unsetenv each change one of the two (unsetenv moves the
// entries after the one it takes down a slot, the end marker too, so the
// slot stays inside the array). An array given up and another of fewer
// entries made at the same address (clearenv, then setenv) is not told
// from the old one; the program never clears its environment.
struct FoundVariable {
    char** environment = nullptr;
    std::size_t index = 0;
    const char* entry = nullptr;
};
FoundVariable lastFound;

// The value in `entry` when it is the variable `name` ("NAME=value").
const char* ValueIn(const char* entry, std::string_view name) {
    if (entry == nullptr || std::strncmp(entry, name.data(), name.size()) != 0 || entry[name.size()] != '=') {
        return nullptr;
    }
    return entry + name.size() + 1;
}

void Ignore(int signalNumber) {
    struct sigaction action {};
    action.sa_handler = SIG_IGN;
    sigemptyset(&action.sa_mask);
    sigaction(signalNumber, &action, nullptr);
}

}  // namespace

bool HostEnvironmentVariable(std::string_view wanted, std::string* value) {
    const char* text = nullptr;
    if (lastFound.environment != nullptr && lastFound.environment == environ &&
        environ[lastFound.index] == lastFound.entry) {
        text = ValueIn(lastFound.entry, wanted);
    }
    if (text == nullptr && environ != nullptr) {
        // The first entry of that name, as getenv finds it.
        for (std::size_t i = 0; environ[i] != nullptr; ++i) {
            text = ValueIn(environ[i], wanted);
            if (text == nullptr) continue;
            lastFound = FoundVariable{environ, i, environ[i]};
            break;
        }
    }
    if (text == nullptr) return false;
    AssignBytes(*value, text);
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
