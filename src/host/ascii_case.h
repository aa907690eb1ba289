// ASCII letter case, the case names are compared ignoring: A-Z are a-z and
// every other byte is itself (code page 437's own letters are
// host/cp437_names.h's). The one copy of the rule for the DOS rules and for
// every back end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

constexpr char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// FoldAscii on every byte of `word` at once.
template <typename Word>
constexpr Word FoldedAsciiWord(Word word) {
    constexpr Word Ones = static_cast<Word>(0x0101010101010101u);
    constexpr Word High = Ones * 0x80;
    const Word low = word & ~High;                     // each byte below 80h: no carry between bytes
    const Word atLeastA = low + Ones * (0x80 - 'A');   // 80h set from "A" up
    const Word pastZ = low + Ones * (0x7F - 'Z');      // 80h set past "Z"
    const Word upper = (atLeastA ^ pastZ) & ~word & High;
    return word | (upper >> 2);
}

inline std::string FoldedAscii(std::string_view text) {
    std::string folded(text);
    for (char& c : folded) c = FoldAscii(c);
    return folded;
}

namespace ascii_case_detail {

template <typename Word>
Word WordAt(const char* at) {
    Word word;
    std::memcpy(&word, at, sizeof word);
    return word;
}

// The same `size` bytes at `a` and `b` ignoring ASCII case, a word at a
// time (the last word overlapping those before): a byte at a time costs
// more than the rest of a pattern's match.
inline bool SameFoldedBytes(const char* a, const char* b, std::size_t size) {
    if (size >= 8) {
        for (std::size_t at = 0; at + 8 < size; at += 8) {
            if (FoldedAsciiWord(WordAt<std::uint64_t>(a + at)) != FoldedAsciiWord(WordAt<std::uint64_t>(b + at))) {
                return false;
            }
        }
        return FoldedAsciiWord(WordAt<std::uint64_t>(a + size - 8)) ==
               FoldedAsciiWord(WordAt<std::uint64_t>(b + size - 8));
    }
    if (size >= 4) {
        return FoldedAsciiWord(WordAt<std::uint32_t>(a)) == FoldedAsciiWord(WordAt<std::uint32_t>(b)) &&
               FoldedAsciiWord(WordAt<std::uint32_t>(a + size - 4)) ==
                   FoldedAsciiWord(WordAt<std::uint32_t>(b + size - 4));
    }
    for (std::size_t i = 0; i < size; ++i) {
        if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
    }
    return true;
}

}  // namespace ascii_case_detail

// True when `text` begins with `prefix`, ASCII case ignored.
inline bool StartsIgnoringAsciiCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && ascii_case_detail::SameFoldedBytes(text.data(), prefix.data(), prefix.size());
}

inline bool SameIgnoringAsciiCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && ascii_case_detail::SameFoldedBytes(a.data(), b.data(), a.size());
}
