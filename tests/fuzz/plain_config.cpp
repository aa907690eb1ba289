// The plain reading of romlist.cfg.
#include "plain_config.h"

#include "dos/text.h"
#include "host/error_numbers.h"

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
