// The wildcard rule of DOS patterns, ignoring ASCII case.
#pragma once

#include <string_view>

// True when `name` matches `pattern`: "*" matches any run of characters,
// "?" any one character, other characters themselves ignoring ASCII case.
// As on DOS, a pattern ending in ".*" also matches, without those two
// characters, a name that holds no ".": "*.*" is every name, "x.*" also "x".
bool WildcardMatch(std::string_view pattern, std::string_view name);

// A pattern taken apart once for the many names of a directory matched
// against it, as WildcardMatch matches them. It refers to the pattern's
// text, which must outlive it.
class Wildcard {
public:
    explicit Wildcard(std::string_view pattern);
    bool Matches(std::string_view name) const;
    // True when the pattern holds a "*" or "?".
    bool Wild() const { return wild_; }

    // True for the usual pattern, "head*tail" with no other wildcard (and
    // not ending in ".*"): a name matches exactly when it begins with Head()
    // and ends with Tail(), the two not overlapping, ignoring ASCII case.
    bool ByItsEnds() const { return oneStar_; }
    std::string_view Head() const { return head_; }
    std::string_view Tail() const { return tail_; }

private:
    std::string_view pattern_;
    bool wild_ = false;
    bool oneStar_ = false;
    std::string_view head_;
    std::string_view tail_;
};

// The position of the first "*" or "?" in `pattern` from `from`; npos when
// there is none.
std::size_t FindWildcard(std::string_view pattern, std::size_t from = 0);

// The longest text that every name matching `pattern` begins with, ignoring
// ASCII case: a test that a name begins with it never turns away a match.
std::string_view WildcardPrefix(std::string_view pattern);
