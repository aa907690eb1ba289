// The two spellings of a code page 437 name component and its letter case:
// the pairs of letters that code page 437 holds in both cases, taken to
// UTF-8 through the one glyph table.
#include "host/cp437_names.h"

#include <algorithm>
#include <array>

#include "host/ascii_case.h"
#include "host/cp437.h"

namespace {

struct CasePair {
    unsigned char upper;
    unsigned char lower;
};

// The code page 437 letters with both cases in the code page.
constexpr CasePair CasePairs[] = {
    {0x80, 0x87},   // C cedilla
    {0x9A, 0x81},   // U umlaut
    {0x90, 0x82},   // E acute
    {0x8E, 0x84},   // A umlaut
    {0x8F, 0x86},   // A ring
    {0x92, 0x91},   // AE
    {0x99, 0x94},   // O umlaut
    {0xA5, 0xA4},   // N tilde
};

constexpr std::array<unsigned char, 256> MakeByteFold() {
    std::array<unsigned char, 256> fold{};
    for (unsigned b = 0; b < 256; ++b) fold[b] = static_cast<unsigned char>(FoldAscii(static_cast<char>(b)));
    for (const CasePair& pair : CasePairs) fold[pair.upper] = pair.lower;
    return fold;
}

constexpr std::array<unsigned char, 256> ByteFold = MakeByteFold();

std::string FoldBytes(std::string_view name) {
    std::string folded(name);
    for (char& c : folded) c = static_cast<char>(ByteFold[static_cast<unsigned char>(c)]);
    return folded;
}

// A UTF-8 name with ASCII letters and the upper-case letters of the pairs
// in their lower case; other bytes as they are, valid UTF-8 or not. An
// upper-case letter's sequence starts with a lead byte, which no other
// character's bytes hold inside them, so it is looked for at every byte.
std::string FoldUtf8(std::string_view name) {
    std::string folded;
    folded.reserve(name.size());
    while (!name.empty()) {
        const unsigned char b = static_cast<unsigned char>(name[0]);
        if (b < 0x80) {
            folded += static_cast<char>(ByteFold[b]);
            name.remove_prefix(1);
            continue;
        }
        const CasePair* pair = std::find_if(std::begin(CasePairs), std::end(CasePairs), [&](const CasePair& p) {
            return name.starts_with(Cp437Glyph(p.upper));
        });
        if (pair != std::end(CasePairs)) {
            folded += Cp437Glyph(pair->lower);
            name.remove_prefix(Cp437Glyph(pair->upper).size());
        } else {
            folded += name[0];
            name.remove_prefix(1);
        }
    }
    return folded;
}

}  // namespace

bool HoldsHighBytes(std::string_view component) {
    return std::any_of(component.begin(), component.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

std::string Cp437AsUtf8(std::string_view component) {
    std::string utf8;
    utf8.reserve(component.size() * 2);
    for (const char c : component) {
        const unsigned char b = static_cast<unsigned char>(c);
        if (b < 0x80) {
            utf8 += c;
        } else {
            utf8 += Cp437Glyph(b);
        }
    }
    return utf8;
}

FoldedCp437Name FoldCp437Name(std::string_view component) {
    FoldedCp437Name folded;
    folded.bytes = FoldBytes(component);
    folded.utf8 = Cp437AsUtf8(folded.bytes);
    return folded;
}

bool SameNameIgnoringCase(const FoldedCp437Name& component, std::string_view entryName) {
    // Folding keeps the length of either spelling.
    if (entryName.size() == component.bytes.size() && FoldBytes(entryName) == component.bytes) return true;
    return entryName.size() == component.utf8.size() && FoldUtf8(entryName) == component.utf8;
}
