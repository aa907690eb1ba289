// A small program for the terminal tests: writes texts given in hex through
// the console on the host console back end, as the run would, so that bytes
// the run never writes (00h-1Fh, 7Fh-FFh) can be shown on a real terminal.
//   console_writer 00011F -     writes the bytes 00h 01h 1Fh, then a line end
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dos/console.h"
#include "dos/error_stop.h"
#include "host/console.h"

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool FromHex(std::string_view hex, std::string& bytes) {
    if (hex.size() % 2 != 0) return false;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int high = HexDigit(hex[i]);
        const int low = HexDigit(hex[i + 1]);
        if (high < 0 || low < 0) return false;
        bytes += static_cast<char>(high * 16 + low);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // Each argument is a text, or "-" for a line end (std::nullopt).
    std::vector<std::optional<std::string>> steps;
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]) == "-") {
            steps.emplace_back();
            continue;
        }
        std::string bytes;
        if (!FromHex(argv[i], bytes)) {
            std::fprintf(stderr, "console_writer: not hex: %s\n", argv[i]);
            return 2;
        }
        steps.emplace_back(std::move(bytes));
    }

    auto console = MakeHostConsole();
    SetConsoleBackEnd(console.get());
    int status = 0;
    try {
        ClearConsole();
        for (const auto& step : steps) {
            if (step) {
                WriteConsoleText(*step);
            } else {
                EndConsoleLine();
            }
        }
    } catch (const RunEnded& end) {
        status = end.exitStatus;
    }
    FinishConsole();
    SetConsoleBackEnd(nullptr);
    return status;
}
