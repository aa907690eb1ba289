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
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "catalogue/run_state.h"
#include "catalogue/site_config.h"
#include "dos/console.h"
#include "dos/error_stop.h"
#include "dos/file_handles.h"
#include "dos/number_text.h"
#include "fuzz_scratch.h"
#include "host/error_numbers.h"
#include "plain_config.h"
#include "support/screen_model.h"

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

// Line 3 as the C library reads it, when it plainly is a decimal number of
// at most 18 significant digits well inside the limits, and long double is
// the 80-bit format: strtold then rounds it just as ParseNumber must.
std::optional<long double> PlainDecimal(const std::string& line) {
    if constexpr (std::numeric_limits<long double>::digits != 64) return std::nullopt;
    std::size_t at = line.find_first_not_of(" \t\n");
    if (at == std::string::npos) return std::nullopt;
    std::string text;
    if (line[at] == '+' || line[at] == '-') text += line[at++];
    int significant = 0, length = 0;
    bool point = false;
    for (; at < line.size() && ((line[at] >= '0' && line[at] <= '9') || (line[at] == '.' && !point)); ++at, ++length) {
        point = point || line[at] == '.';
        if (line[at] != '.' && (significant > 0 || line[at] != '0')) ++significant;
        text += line[at];
    }
    if (significant == 0 || significant > 18 || length > 40) return std::nullopt;
    if (at < line.size() && std::string_view("EeDd").find(line[at]) != std::string_view::npos) {
        ++at;
        std::string exponent = "e";
        if (at < line.size() && (line[at] == '+' || line[at] == '-')) exponent += line[at++];
        int value = 0, digits = 0;
        for (; at < line.size() && line[at] >= '0' && line[at] <= '9' && value <= 4880; ++at, ++digits) {
            value = value * 10 + (line[at] - '0');
            exponent += line[at];
        }
        if (value > 4880) return std::nullopt;   // near the limits, or beyond
        if (digits > 0) text += exponent;
    }
    return std::strtold(text.c_str(), nullptr);
}

// The reader's number of a long double of the 80-bit format: exact.
ExtendedNumber FromLongDouble(long double x) {
    if (x == 0) return {};
    int top = 0;
    const long double fraction = std::frexp(std::fabs(x), &top);
    ExtendedNumber n{x < 0, static_cast<std::uint64_t>(std::ldexp(fraction, 64)), top - 64};
    if (n.exponent < -16445) {   // subnormal: the significand is shorter
        n.significand >>= -16445 - n.exponent;
        n.exponent = -16445;
    }
    return n;
}

// The one form of each number: zero as {false, 0, 0}; any other with the
// top bit set, or at the lowest exponent; below 2^16384.
bool WellFormed(const ExtendedNumber& n) {
    if (n.significand == 0) return !n.negative && n.exponent == 0;
    const bool normal = n.significand >> 63 != 0 && n.exponent >= -16445;
    return (normal || n.exponent == -16445) && n.exponent <= 16384 - 64;
}

ScreenModel screen{80, 25};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    EnterScratchDirectory();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    WriteConfig(data, size);
    RunState state;   // the read as a run's first step
    SetConsoleBackEnd(&screen);
    ClearPendingArithmeticError();
    const PlainReading plain = ReadPlainly({reinterpret_cast<const char*>(data), size});

    try {
        const SiteConfig site = ReadSiteConfig();
        Check(plain.error == 0, "a file the plain reading refuses is read");
        Check(site.BaseDir == WithoutLineFeedsAtEnds(plain.lines[0]), "BaseDir is line 1 without line breaks");
        Check(site.ListDir == WithoutLineFeedsAtEnds(plain.lines[1]), "ListDir is line 2 without line breaks");
        if (const std::optional<int> count = PlainCount(plain.lines[2])) Check(site.CdCount == *count, "CdCount of a plain integer");
        const ExtendedNumber number = ParseNumber(plain.lines[2]);
        Check(WellFormed(number), "the number of line 3 is in its one form");
        if (const std::optional<long double> decimal = PlainDecimal(plain.lines[2]))
            Check(number == FromLongDouble(*decimal), "the number of a plain decimal is the library's");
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
