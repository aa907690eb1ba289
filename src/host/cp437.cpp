// The code page 437 glyph of every byte, as a code point and as UTF-8: the
// symbols of the control bytes, the house of 7Fh, and the letters, box
// drawing and mathematical signs of 80h to FFh. Printable ASCII stands for
// itself; 00h is a space. Also texts made readable by them.
#include "host/cp437.h"

#include <array>
#include <cstddef>

namespace {

// Code points for 00h to 1Fh.
constexpr char32_t LowGlyphs[32] = {
    U' ',    U'\u263A', U'\u263B', U'\u2665', U'\u2666', U'\u2663', U'\u2660', U'\u2022',
    U'\u25D8', U'\u25CB', U'\u25D9', U'\u2642', U'\u2640', U'\u266A', U'\u266B', U'\u263C',
    U'\u25BA', U'\u25C4', U'\u2195', U'\u203C', U'\u00B6', U'\u00A7', U'\u25AC', U'\u21A8',
    U'\u2191', U'\u2193', U'\u2192', U'\u2190', U'\u221F', U'\u2194', U'\u25B2', U'\u25BC',
};

// Code points for 80h to FFh.
constexpr char32_t HighGlyphs[128] = {
    U'\u00C7', U'\u00FC', U'\u00E9', U'\u00E2', U'\u00E4', U'\u00E0', U'\u00E5', U'\u00E7',  // 80
    U'\u00EA', U'\u00EB', U'\u00E8', U'\u00EF', U'\u00EE', U'\u00EC', U'\u00C4', U'\u00C5',  // 88
    U'\u00C9', U'\u00E6', U'\u00C6', U'\u00F4', U'\u00F6', U'\u00F2', U'\u00FB', U'\u00F9',  // 90
    U'\u00FF', U'\u00D6', U'\u00DC', U'\u00A2', U'\u00A3', U'\u00A5', U'\u20A7', U'\u0192',  // 98
    U'\u00E1', U'\u00ED', U'\u00F3', U'\u00FA', U'\u00F1', U'\u00D1', U'\u00AA', U'\u00BA',  // A0
    U'\u00BF', U'\u2310', U'\u00AC', U'\u00BD', U'\u00BC', U'\u00A1', U'\u00AB', U'\u00BB',  // A8
    U'\u2591', U'\u2592', U'\u2593', U'\u2502', U'\u2524', U'\u2561', U'\u2562', U'\u2556',  // B0
    U'\u2555', U'\u2563', U'\u2551', U'\u2557', U'\u255D', U'\u255C', U'\u255B', U'\u2510',  // B8
    U'\u2514', U'\u2534', U'\u252C', U'\u251C', U'\u2500', U'\u253C', U'\u255E', U'\u255F',  // C0
    U'\u255A', U'\u2554', U'\u2569', U'\u2566', U'\u2560', U'\u2550', U'\u256C', U'\u2567',  // C8
    U'\u2568', U'\u2564', U'\u2565', U'\u2559', U'\u2558', U'\u2552', U'\u2553', U'\u256B',  // D0
    U'\u256A', U'\u2518', U'\u250C', U'\u2588', U'\u2584', U'\u258C', U'\u2590', U'\u2580',  // D8
    U'\u03B1', U'\u00DF', U'\u0393', U'\u03C0', U'\u03A3', U'\u03C3', U'\u00B5', U'\u03C4',  // E0
    U'\u03A6', U'\u0398', U'\u03A9', U'\u03B4', U'\u221E', U'\u03C6', U'\u03B5', U'\u2229',  // E8
    U'\u2261', U'\u00B1', U'\u2265', U'\u2264', U'\u2320', U'\u2321', U'\u00F7', U'\u2248',  // F0
    U'\u00B0', U'\u2219', U'\u00B7', U'\u221A', U'\u207F', U'\u00B2', U'\u25A0', U'\u00A0',  // F8
};

constexpr char32_t CodePointOf(unsigned b) {
    if (b < 0x20) return LowGlyphs[b];
    if (b == 0x7F) return U'\u2302';
    if (b >= 0x80) return HighGlyphs[b - 0x80];
    return b;
}

struct Utf8 {
    char bytes[3] = {};
    std::size_t length = 0;
};

// Every glyph lies below U+10000, so three bytes are enough.
constexpr Utf8 EncodeUtf8(char32_t c) {
    Utf8 out;
    if (c < 0x80) {
        out.bytes[0] = static_cast<char>(c);
        out.length = 1;
    } else if (c < 0x800) {
        out.bytes[0] = static_cast<char>(0xC0 | (c >> 6));
        out.bytes[1] = static_cast<char>(0x80 | (c & 0x3F));
        out.length = 2;
    } else {
        out.bytes[0] = static_cast<char>(0xE0 | (c >> 12));
        out.bytes[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out.bytes[2] = static_cast<char>(0x80 | (c & 0x3F));
        out.length = 3;
    }
    return out;
}

constexpr std::array<Utf8, 256> MakeTable() {
    std::array<Utf8, 256> table{};
    for (unsigned b = 0; b < 256; ++b) table[b] = EncodeUtf8(CodePointOf(b));
    return table;
}

constexpr std::array<Utf8, 256> Glyphs = MakeTable();

// The length of the UTF-8 character at the start of `bytes` when it is a
// valid one that a terminal shows as it is (no C0 or C1 control, DEL,
// surrogate or overlong form); 0 otherwise.
std::size_t ShowableUtf8Length(std::string_view bytes) {
    const auto at = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = at(0);
    if (lead < 0x80) return (lead >= 0x20 && lead != 0x7F) ? 1 : 0;
    std::size_t length;
    char32_t c;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        c = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        c = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        c = lead & 0x07;
    } else {
        return 0;
    }
    if (bytes.size() < length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((at(i) & 0xC0) != 0x80) return 0;
        c = (c << 6) | (at(i) & 0x3F);
    }
    const char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < smallest[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
    if (c < 0xA0) return 0;   // the C1 controls
    return length;
}

}  // namespace

char32_t Cp437CodePoint(unsigned char b) { return CodePointOf(b); }

std::string_view Cp437Glyph(unsigned char b) {
    const Utf8& glyph = Glyphs[b];
    return std::string_view(glyph.bytes, glyph.length);
}

std::string Cp437Readable(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    for (const char b : bytes) text += Cp437Glyph(static_cast<unsigned char>(b));
    return text;
}

std::optional<std::string> Cp437FromUtf8(std::string_view utf8) {
    std::string bytes;
    bytes.reserve(utf8.size());
    while (!utf8.empty()) {
        if (static_cast<unsigned char>(utf8[0]) < 0x80) {
            bytes += utf8[0];
            utf8.remove_prefix(1);
            continue;
        }
        unsigned b = 0x80;
        while (b < 0x100 && !utf8.starts_with(Cp437Glyph(static_cast<unsigned char>(b)))) ++b;
        if (b == 0x100) return std::nullopt;
        bytes += static_cast<char>(b);
        utf8.remove_prefix(Glyphs[b].length);
    }
    return bytes;
}

bool IsUtf8BeyondAscii(std::string_view bytes) {
    bool beyond = false;
    while (!bytes.empty()) {
        std::size_t length = 1;
        if (static_cast<unsigned char>(bytes[0]) >= 0x80) {
            length = ShowableUtf8Length(bytes);
            if (length == 0) return false;
            beyond = true;
        }
        bytes.remove_prefix(length);
    }
    return beyond;
}

std::string Utf8Readable(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    while (!bytes.empty()) {
        std::size_t length = ShowableUtf8Length(bytes);
        if (length == 0) {
            text += Cp437Glyph(static_cast<unsigned char>(bytes[0]));
            length = 1;
        } else {
            text.append(bytes.substr(0, length));
        }
        bytes.remove_prefix(length);
    }
    return text;
}
