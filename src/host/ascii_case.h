// ASCII letter case, the case names are compared ignoring: A-Z are a-z and
// every other byte is itself (code page 437's own letters are
// host/cp437_names.h's). The one copy of the rule for the DOS rules and for
// every back end.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "host/byte_words.h"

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

// The `size` bytes at `a` and at `b` are the same ignoring ASCII case.
inline bool SameFoldedBytes(const char* a, const char* b, std::size_t size) {
    return SameWordsBy(a, b, size, [](auto word) { return FoldedAsciiWord(word); });
}

// True when `text` begins with `prefix`, ASCII case ignored.
inline bool StartsIgnoringAsciiCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && SameFoldedBytes(text.data(), prefix.data(), prefix.size());
}

inline bool SameIgnoringAsciiCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && SameFoldedBytes(a.data(), b.data(), a.size());
}

// True when `text` ends with `suffix`, ASCII case ignored.
inline bool EndsIgnoringAsciiCase(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() &&
           SameFoldedBytes(text.data() + text.size() - suffix.size(), suffix.data(), suffix.size());
}

// True when `text` begins with `head` and ends with `tail`, the two not
// overlapping, ASCII case ignored.
inline bool FramedIgnoringAsciiCase(std::string_view text, std::string_view head, std::string_view tail) {
    return text.size() >= head.size() + tail.size() && StartsIgnoringAsciiCase(text, head) &&
           EndsIgnoringAsciiCase(text, tail);
}
