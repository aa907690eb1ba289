// The wildcard rule, and the prefix that every match of a pattern begins
// with, on every platform.
#include "dos/dos_names.h"
#include "dos/wildcard.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Checks name matching by a table and then holds the prefix function to it. The second test uses
// WildcardMatch as its measure: whatever name matches a pattern must also begin with that
// pattern's prefix, letter case aside.
TEST(WildcardMatchTest, DosPatterns) {
    struct Case {
        const char* pattern;
        const char* name;
        bool matches;
    };
    // The star may stand for nothing, but "?" needs exactly one character: "cd?.lst" refuses both
    // "cd.lst" and "cd10.lst". The dot is optional only in a trailing ".*"; "*." still wants a
    // name that ends in one.
    const Case cases[] = {
        {"cd1*.lst", "cd1.lst", true},
        {"cd1*.lst", "CD1234.LST", true},
        {"CD1*.LST", "cd1.lst.bak", false},
        {"cd1*.lst", "cd2.lst", false},
        {"cd?.lst", "cd7.lst", true},
        {"cd?.lst", "cd.lst", false},
        {"cd?.lst", "cd10.lst", false},
        {"*.*", "README", true},
        {"*.*", "a.b.c", true},
        {"*.*", ".hidden", true},
        {"*", "anything.at.all", true},
        {"cd1*.*", "CD1", true},
        {"x.*", "x", true},   // a trailing ".*" also matches a name without "."
        {"x.*", "X.TXT", true},
        {"x.*", "xy", false},
        {"x.*", "x.y.z", true},
        {"*.", "x", false},
        {"*.", "x.", true},
        {"*.lst", "lst", false},
        {"a*b*c", "aXbYbZc", true},
        {"a*b*c", "aXbYbZ", false},
        {"cd1*1.lst", "cd1.lst", false},   // what the star passes over is not matched again
        {"cd1*1.lst", "cd11.lst", true},
        {"cd1*?.lst", "cd1.lst", false},
        {"cd1*?.LST", "CD12.lst", true},
        {"exact", "EXACT", true},
        {"exact", "exact2", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " / " + c.name);
        EXPECT_EQ(WildcardMatch(c.pattern, c.name), c.matches);
    }
}

// Folds only A to Z, independent of the locale, so that names and prefixes compare without regard
// to case.
std::string Folded(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

TEST(WildcardPrefixTest, NeverStricterThanTheMatch) {
    struct Case {
        const char* pattern;
        const char* prefix;
    };
    // The prefix ends before the first wildcard and keeps the pattern's own case. A dot before a
    // final star is left out too: "x.*" also matches "x", which does not begin with "x.".
    const Case cases[] = {
        {"cd1*.lst", "cd1"}, {"CD?.LST", "CD"}, {"x.*", "x"},   {"X.*", "X"},   {"cd1*.*", "cd1"},
        {"*.*", ""},         {"*.", ""},        {"x.", "x."},   {"exact", "exact"}, {"a.b.*", "a.b"},
        {".*", ""},          {"?x", ""},
    };
    const char* const names[] = {"x", "X", "x.", "x.txt", "xy", "cd1", "CD1.LST", "cd12.lst", "exact",
                                 "EXACT", "a.b", "a.b.c", "", ".", "zx"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(WildcardPrefix(c.pattern), c.prefix);
        for (const char* name : names) {
            // Names that do not match are skipped, since a prefix may let through more than the
            // pattern does: "xy" begins with "x" but does not match "x.*".
            if (!WildcardMatch(c.pattern, name)) continue;
            SCOPED_TRACE(name);
            EXPECT_TRUE(Folded(name).starts_with(Folded(WildcardPrefix(c.pattern))));
        }
    }
}

}  // namespace
