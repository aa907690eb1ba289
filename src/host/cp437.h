// The glyphs of code page 437, for showing any byte on a UTF-8 terminal or
// a console that takes Unicode, and for names on hosts that spell them so.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// UTF-8 of the glyph code page 437 draws for byte b (printable ASCII as
// itself; 00h as a space).
std::string_view Cp437Glyph(unsigned char b);

// The Unicode code point of that glyph.
char32_t Cp437CodePoint(unsigned char b);

// Bytes as a person should read them in a message: every byte as its glyph,
// printable ASCII as itself, so that no byte of a DOS name reaches the
// terminal raw (80h-FFh as their letters, control bytes as their symbols).
std::string Cp437Readable(std::string_view bytes);

// The code page 437 bytes a UTF-8 text stands for: ASCII as itself, every
// other character as the byte 80h-FFh whose glyph it is; none when the text
// holds a character without such a byte, or is not UTF-8.
std::optional<std::string> Cp437FromUtf8(std::string_view utf8);

// True when the bytes are valid UTF-8 with at least one character beyond
// ASCII: text a UTF-8 editor may have saved, though it reads as code page
// 437 too.
bool IsUtf8BeyondAscii(std::string_view bytes);

// A host name that is UTF-8 as far as it is valid: its characters kept,
// every other byte (and every control character) as its glyph.
std::string Utf8Readable(std::string_view bytes);
