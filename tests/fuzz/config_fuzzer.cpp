// Fuzz target: any bytes as romlist.cfg, read by the configuration reader
// with its line and number rules. The error stop is a normal end here; a
// crash, a leak, a hang, or a result that differs from a plain second
// reading of the same bytes is a finding.
#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "catalogue/site_config.h"
#include "fuzz_scratch.h"
#include "system/error_numbers.h"
#include "system/error_stop.h"
#include "system/file_handles.h"
#include "textrules/console.h"
#include "textrules/number_text.h"
#include "textrules/screen_model.h"

namespace {

void Check(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "property broken: %s\n", what);
    std::abort();
}

void WriteConfig(const std::uint8_t* data, std::size_t size) {
    const int fd = ::open("romlist.cfg", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    Check(fd >= 0, "romlist.cfg can be written");
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        Check(n > 0, "romlist.cfg can be written");
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    ::close(fd);
}

// The three lines read the plain way: the data ends at the first 1Ah, a
// line at a CR (one LF right after it belongs to the line end), a last line
// needs no CR; no data left for a line is 62, a longer line than the longest
// text 15.
struct PlainReading {
    int error = 0;
    std::string lines[3];
};

PlainReading ReadPlainly(std::string_view data) {
    PlainReading reading;
    data = data.substr(0, data.find('\x1a'));
    std::size_t at = 0;
    for (std::string& line : reading.lines) {
        if (at >= data.size()) {
            reading.error = ErrInputPastEnd;
            return reading;
        }
        const std::size_t cr = data.find('\r', at);
        const std::size_t end = cr == std::string_view::npos ? data.size() : cr;
        if (end - at > MaxTextLength) {
            reading.error = ErrStringTooLong;
            return reading;
        }
        line = data.substr(at, end - at);
        at = end + 1;
        if (cr != std::string_view::npos && at < data.size() && data[at] == '\n') ++at;
    }
    return reading;
}

std::string WithoutLineFeedsAtEnds(const std::string& line) {
    const std::size_t first = line.find_first_not_of('\n');
    if (first == std::string::npos) return {};
    return line.substr(first, line.find_last_not_of('\n') - first + 1);
}

// The CD count of a line 3 that is plainly a small decimal integer (blanks,
// a sign, one to four digits, then anything that cannot continue a number).
std::optional<int> PlainCount(const std::string& line) {
    std::size_t at = line.find_first_not_of(" \t\n");
    if (at == std::string::npos) return std::nullopt;
    bool negative = false;
    if (line[at] == '+' || line[at] == '-') negative = line[at++] == '-';
    int value = 0, digits = 0;
    while (at < line.size() && line[at] >= '0' && line[at] <= '9' && digits < 5) {
        value = value * 10 + (line[at++] - '0');
        ++digits;
    }
    if (digits == 0 || digits > 4) return std::nullopt;
    if (at < line.size() && std::string_view(".EeDd0123456789").find(line[at]) != std::string_view::npos)
        return std::nullopt;
    return negative ? -value : value;
}

ScreenModel screen{80, 25};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    EnterScratchDirectory();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    WriteConfig(data, size);
    SetConsoleBackEnd(&screen);
    ClearPendingArithmeticError();
    const PlainReading plain = ReadPlainly({reinterpret_cast<const char*>(data), size});

    try {
        const SiteConfig site = ReadSiteConfig();
        Check(plain.error == 0, "a file the plain reading refuses is read");
        Check(site.BaseDir == WithoutLineFeedsAtEnds(plain.lines[0]), "BaseDir is line 1 without line breaks");
        Check(site.ListDir == WithoutLineFeedsAtEnds(plain.lines[1]), "ListDir is line 2 without line breaks");
        if (const std::optional<int> count = PlainCount(plain.lines[2])) Check(site.CdCount == *count, "CdCount of a plain integer");
        const long double number = ParseNumber(plain.lines[2]);
        Check(!std::isnan(number) && !std::isinf(number), "the number of line 3 is finite");
        Check(site.CdCount == 0 || PendingArithmeticError() == 0, "a CD count with a pending arithmetic error");
    } catch (const RunEnded& end) {
        Check(end.errorNumber == plain.error, "the error stop of the plain reading");
        Check(end.exitStatus == end.errorNumber, "exit status is the error number");
        Check(end.codePosition > 0 && end.codePosition < 65536, "a code position outside the store");
    }
    Check(!IsOpenHandle(1), "romlist.cfg is closed however the read ends");
    SetConsoleBackEnd(nullptr);
    return 0;
}
