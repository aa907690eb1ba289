// The glyphs of code page 437, for showing any byte on a UTF-8 terminal or
// a console that takes Unicode, and for names on hosts that spell them so.
#pragma once

#include <string_view>

// UTF-8 of the glyph code page 437 draws for byte b (printable ASCII as
// itself; 00h as a space).
std::string_view Cp437Glyph(unsigned char b);

// The Unicode code point of that glyph.
char32_t Cp437CodePoint(unsigned char b);
