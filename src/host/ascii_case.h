// ASCII letter case, the case names are compared ignoring: A-Z are a-z and
// every other byte is itself (code page 437's own letters are
// host/cp437_names.h's). The one copy of the rule for the DOS rules and for
// every back end.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>

constexpr char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

inline std::string FoldedAscii(std::string_view text) {
    std::string folded(text);
    for (char& c : folded) c = FoldAscii(c);
    return folded;
}

inline bool SameIgnoringAsciiCase(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return FoldAscii(x) == FoldAscii(y); });
}

// True when `text` begins with `prefix`, ASCII case ignored.
inline bool StartsIgnoringAsciiCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && SameIgnoringAsciiCase(text.substr(0, prefix.size()), prefix);
}

// True when `text` ends with `suffix`, ASCII case ignored.
inline bool EndsIgnoringAsciiCase(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && SameIgnoringAsciiCase(text.substr(text.size() - suffix.size()), suffix);
}

// True when `text` begins with `head` and ends with `tail`, the two not
// overlapping, ASCII case ignored.
inline bool FramedIgnoringAsciiCase(std::string_view text, std::string_view head, std::string_view tail) {
    return text.size() >= head.size() + tail.size() && StartsIgnoringAsciiCase(text, head) &&
           EndsIgnoringAsciiCase(text, tail);
}
