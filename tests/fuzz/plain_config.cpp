// The plain reading of romlist.cfg.
#include "plain_config.h"

#include <optional>

#include "dos/text.h"
#include "host/cp437.h"
#include "host/error_numbers.h"

namespace {

// A UTF-8 text decoded character by character, each one that is not ASCII
// as the byte whose code page 437 glyph it is; none when the text is not
// strict UTF-8 or holds a character without such a byte.
std::optional<std::string> Cp437OfUtf8(std::string_view text) {
    std::string bytes;
    for (std::size_t at = 0; at < text.size();) {
        const auto lead = static_cast<unsigned char>(text[at]);
        // 80h to C1h give 0 because a continuation byte cannot lead and C0h or C1h could only
        // start an overlong form. F0h and up give 0 too: four-byte characters have no code page
        // 437 glyph.
        const std::size_t length = lead < 0x80 ? 1 : lead >= 0xC2 && lead < 0xE0 ? 2 : lead >= 0xE0 && lead < 0xF0 ? 3 : 0;
        if (length == 0 || at + length > text.size()) return std::nullopt;
        char32_t c = length == 1 ? lead : lead & (length == 2 ? 0x1F : 0x0F);
        for (std::size_t i = 1; i < length; ++i) {
            const auto next = static_cast<unsigned char>(text[at + i]);
            if ((next & 0xC0) != 0x80) return std::nullopt;
            c = (c << 6) | (next & 0x3F);
        }
        // E0 80 AF would otherwise pass as "/" (2Fh).
        if (length == 3 && (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF))) return std::nullopt;
        at += length;
        if (c < 0x80) {
            bytes += static_cast<char>(c);
            continue;
        }
        // C3 A9 decodes to (3 << 6) | 29h = E9h, which the search finds at byte 82h.
        int b = 0x80;
        while (b < 0x100 && Cp437CodePoint(static_cast<unsigned char>(b)) != c) ++b;
        if (b == 0x100) return std::nullopt;
        bytes += static_cast<char>(b);
    }
    return bytes;
}

}  // namespace

PlainReading ReadPlainly(std::string_view data) {
    PlainReading reading;
    data = data.substr(0, data.find('\x1a'));
    std::size_t at = 0;
    for (std::string& line : reading.lines) {
        // After a last line without a CR, at is one past the size, hence >= here.
        if (at >= data.size()) {
            reading.error = ErrInputPastEnd;
            return reading;
        }
        const std::size_t cr = data.find('\r', at);
        const std::size_t end = cr == std::string_view::npos ? data.size() : cr;
        // Counted in raw bytes, so a byte order mark uses up three of the first line's.
        if (end - at > MaxTextLength) {
            reading.error = ErrStringTooLong;
            return reading;
        }
        line = data.substr(at, end - at);
        at = end + 1;
        // A second LF stays and begins the next line.
        if (cr != std::string_view::npos && at < data.size() && data[at] == '\n') ++at;
    }
    // Reached only with all three lines read; an error return leaves the mark and the UTF-8 bytes
    // in place.
    if (reading.lines[0].starts_with("\xef\xbb\xbf")) {
        reading.lines[0].erase(0, 3);
        for (std::string& line : reading.lines) {
            // A line that fails to decode keeps its bytes, while the others are still converted.
            if (std::optional<std::string> bytes = Cp437OfUtf8(line)) line = *bytes;
        }
    }
    return reading;
}

std::string WithoutLineFeedsAtEnds(const std::string& line) {
    const std::size_t first = line.find_first_not_of('\n');
    if (first == std::string::npos) return {};
    // LFs inside stay: "\n\nA\nB\n" has first 2 and last 4, so three characters, "A\nB".
    return line.substr(first, line.find_last_not_of('\n') - first + 1);
}
