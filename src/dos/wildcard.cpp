// The wildcard rule: a greedy match with one remembered star, and the DOS
// meaning of a trailing ".*".
#include "dos/wildcard.h"

#include <algorithm>

#include "host/ascii_case.h"

namespace {

bool EndsInDotStar(std::string_view pattern) {
    return pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*";
}

// Equal lengths, "?" standing for any byte.
bool MatchWithoutStar(std::string_view pattern, std::string_view name) {
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '?' && FoldAscii(pattern[i]) != FoldAscii(name[i])) return false;
    }
    return true;
}

bool MatchFrom(std::string_view pattern, std::string_view name) {
    // Linear for the usual patterns.
    std::size_t p = 0, n = 0;
    std::size_t starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            // After the last star only the end of the name is left to match.
            const std::string_view rest = pattern.substr(p + 1);
            if (rest.find('*') == std::string_view::npos) {
                return name.size() - n >= rest.size() && MatchWithoutStar(rest, name.substr(name.size() - rest.size()));
            }
            starP = p++;
            starN = n;
        } else if (p < pattern.size() && (pattern[p] == '?' || FoldAscii(pattern[p]) == FoldAscii(name[n]))) {
            ++p;
            ++n;
        } else if (starP != std::string_view::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

std::string_view LiteralPrefix(std::string_view pattern) {
    return pattern.substr(0, std::min(FindWildcard(pattern), pattern.size()));
}

}  // namespace

// A loop of its own: find_first_of looks for each byte in the set with a
// call.
std::size_t FindWildcard(std::string_view pattern, std::size_t from) {
    for (std::size_t i = from; i < pattern.size(); ++i) {
        if (pattern[i] == '*' || pattern[i] == '?') return i;
    }
    return std::string_view::npos;
}

bool WildcardMatch(std::string_view pattern, std::string_view name) { return Wildcard(pattern).Matches(name); }

Wildcard::Wildcard(std::string_view pattern) : pattern_(pattern) {
    const std::size_t star = FindWildcard(pattern);
    wild_ = star != std::string_view::npos;
    oneStar_ = star != std::string_view::npos && pattern[star] == '*' &&
               FindWildcard(pattern, star + 1) == std::string_view::npos && !EndsInDotStar(pattern);
    if (oneStar_) {
        head_ = pattern.substr(0, star);
        tail_ = pattern.substr(star + 1);
    }
}

bool Wildcard::Matches(std::string_view name) const {
    if (oneStar_) {
        return FramedIgnoringAsciiCase(name, head_, tail_);
    }
    if (MatchFrom(pattern_, name)) return true;
    return EndsInDotStar(pattern_) && name.find('.') == std::string_view::npos &&
           MatchFrom(pattern_.substr(0, pattern_.size() - 2), name);
}

std::string_view WildcardPrefix(std::string_view pattern) {
    // A name matched without the trailing ".*" begins only with what comes
    // before it: "x.*" matches "x", so its prefix is "x", not "x.".
    if (EndsInDotStar(pattern)) return LiteralPrefix(pattern.substr(0, pattern.size() - 2));
    return LiteralPrefix(pattern);
}
