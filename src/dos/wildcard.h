// The wildcard rule of DOS patterns, ignoring ASCII case.
#pragma once

#include <string_view>

// True when `name` matches `pattern`: "*" matches any run of characters,
// "?" any one character, other characters themselves ignoring ASCII case.
// As on DOS, a pattern ending in ".*" also matches, without those two
// characters, a name that holds no ".": "*.*" is every name, "x.*" also "x".
bool WildcardMatch(std::string_view pattern, std::string_view name);

// The longest text that every name matching `pattern` begins with, ignoring
// ASCII case: a test that a name begins with it never turns away a match.
std::string_view WildcardPrefix(std::string_view pattern);
