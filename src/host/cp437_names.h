// DOS name components in code page 437 against the names a host holds: a
// component with bytes from 80h up may stand for an entry spelled in those
// bytes or in the UTF-8 of their characters, letter case aside. Which entry
// a component then names is each back end's rule (host/names.h).
#pragma once

#include <string>
#include <string_view>

// True when the component holds a byte from 80h up, the only kind that can
// have a second spelling.
bool HoldsHighBytes(std::string_view component);

// The UTF-8 spelling: bytes from 80h up as the UTF-8 of their code page 437
// characters, every other byte as it is.
std::string Cp437AsUtf8(std::string_view component);

// A component folded for comparisons that ignore letter case: in both
// spellings at once, so that it is folded once and compared with many
// entries.
struct FoldedCp437Name {
    std::string bytes;   // the code page 437 spelling folded
    std::string utf8;    // the UTF-8 spelling folded
};
FoldedCp437Name FoldCp437Name(std::string_view component);

// True when the host entry `entryName` is the component ignoring letter
// case, in either spelling: case is ignored for ASCII letters and for the
// eight code page 437 letters that have both cases there (C cedilla, U, E
// acute, A and O umlaut, A ring, AE and N tilde), and for nothing else.
bool SameNameIgnoringCase(const FoldedCp437Name& component, std::string_view entryName);
