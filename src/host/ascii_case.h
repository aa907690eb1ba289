// ASCII letter case, the case names are compared ignoring: A-Z are a-z and
// every other byte is itself (code page 437's own letters are
// host/cp437_names.h's). The one copy of the rule for the DOS rules and for
// every back end.
#pragma once

#include <string>
#include <string_view>

constexpr char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

inline std::string FoldedAscii(std::string_view text) {
    std::string folded(text);
    for (char& c : folded) c = FoldAscii(c);
    return folded;
}

// True when `text` begins with `prefix`, ASCII case ignored.
constexpr bool StartsIgnoringAsciiCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (FoldAscii(text[i]) != FoldAscii(prefix[i])) return false;
    }
    return true;
}

constexpr bool SameIgnoringAsciiCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && StartsIgnoringAsciiCase(a, b);
}
