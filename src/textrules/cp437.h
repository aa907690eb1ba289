// The glyphs of code page 437, for showing any byte on a UTF-8 terminal or
// a Windows console, and for turning the bytes of a name into Unicode.
#pragma once

#include <string_view>

// The Unicode code point of the glyph code page 437 draws for byte b
// (printable ASCII as itself; 00h as a space). Every one lies below U+10000.
char16_t Cp437CodePoint(unsigned char b);

// UTF-8 of the glyph code page 437 draws for byte b (printable ASCII as
// itself; 00h as a space).
std::string_view Cp437Glyph(unsigned char b);
