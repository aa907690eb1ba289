// The glyphs of code page 437, for showing any byte on a UTF-8 terminal.
#pragma once

#include <string_view>

// UTF-8 of the glyph code page 437 draws for byte b (printable ASCII as
// itself; 00h as a space).
std::string_view Cp437Glyph(unsigned char b);
