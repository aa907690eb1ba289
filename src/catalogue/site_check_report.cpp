// The site check's lines and the words they share.
#include "catalogue/site_check_report.h"

#include "dos/error_words.h"
#include "host/cp437.h"
#include "host/process.h"

namespace site_check {

namespace {

constexpr std::size_t FirstFew = 5;

}  // namespace

void Line(std::string text) {
    text += '\n';
    HostWriteStandardOutput(text);
}

void Warn(const std::string& text) { Line("warning: " + text); }

// The parts are named first: GCC 12 warns falsely (-Wrestrict) at a literal
// joined to a temporary string.
std::string Quoted(std::string_view dosBytes) {
    const std::string readable = Cp437Readable(dosBytes);
    return "\"" + readable + "\"";
}

std::string ErrorText(int error) { return "error " + std::to_string(error) + " (" + std::string(ErrorWords(error)) + ")"; }

std::string Count(std::size_t n, std::string_view one, std::string_view many) {
    return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

std::string FirstOf(const std::vector<std::string>& items) {
    std::string text;
    for (std::size_t i = 0; i < items.size() && i < FirstFew; ++i) {
        if (i != 0) text += ' ';
        text += items[i];
    }
    if (items.size() > FirstFew) text += " and " + std::to_string(items.size() - FirstFew) + " more";
    return text;
}

}  // namespace site_check
