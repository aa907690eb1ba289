// DOS names taken apart, on every platform: where a name starts, its
// components, the refusals, and a pattern's directory and last component.
#include "dos/dos_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/error_numbers.h"

namespace {

using Components = std::vector<std::string>;

// Each row is compared on all four results, so a change that gets the components right but loses
// the start or the drive still fails. None of these names may be refused.
TEST(ParseDosNameTest, StartAndComponents) {
    struct Case {
        std::string name;
        DosStart start;
        // Expected in upper case whatever the name has, and 0 when the name does not start at a
        // drive.
        char drive;
        Components components;
    };
    // Dots are resolved from left to right without asking the disk. In \SITE\.\LISTS\..\X the "."
    // vanishes and ".." takes LISTS away, leaving SITE and X. In A\..\..\.\X the first ".."
    // cancels A, and the second finds nothing to cancel and stays, because the name is relative.
    const Case cases[] = {
        {"C:\\SITE\\LISTS\\cd1.lst", DosStart::Drive, 'C', {"SITE", "LISTS", "cd1.lst"}},
        {"c:/site/lists/CD1.lst", DosStart::Drive, 'C', {"site", "lists", "CD1.lst"}},   // "/" and a small letter
        {"C:SITE\\README.TXT", DosStart::Drive, 'C', {"SITE", "README.TXT"}},           // no separator after ":"
        {"C:\\\\SITE//\\LISTS\\", DosStart::Drive, 'C', {"SITE", "LISTS"}},              // doubled and trailing
        {"C:", DosStart::Drive, 'C', {}},
        {"z:\\", DosStart::Drive, 'Z', {}},
        {"a:X", DosStart::Drive, 'A', {"X"}},   // the first letter in small
        // "." and ".." by the text alone, never above a drive's root or "\\";
        // only a relative name keeps a ".." it begins with.
        {"\\SITE\\.\\LISTS\\..\\X", DosStart::Root, 0, {"SITE", "X"}},
        {"C:\\SITE\\MISSING\\..\\LISTS", DosStart::Drive, 'C', {"SITE", "LISTS"}},
        {"C:\\..\\..\\etc", DosStart::Drive, 'C', {"etc"}},
        {"\\..\\X\\..", DosStart::Root, 0, {}},
        {"A\\..\\..\\.\\X", DosStart::CurrentDirectory, 0, {"..", "X"}},
        {"..\\..\\X", DosStart::CurrentDirectory, 0, {"..", "..", "X"}},
        {"/", DosStart::Root, 0, {}},
        {"SITE\\LISTS", DosStart::CurrentDirectory, 0, {"SITE", "LISTS"}},
        {"1:\\X", DosStart::CurrentDirectory, 0, {"1:", "X"}},   // no drive letter
        {"C", DosStart::CurrentDirectory, 0, {"C"}},
        {"LISTS ", DosStart::CurrentDirectory, 0, {"LISTS "}},   // spaces stay
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DosName parts = ParseDosName(c.name);
        EXPECT_EQ(parts.error, 0);
        EXPECT_EQ(parts.start, c.start);
        EXPECT_EQ(parts.drive, c.drive);
        EXPECT_EQ(parts.components, c.components);
    }
}

TEST(ParseDosNameTest, RefusalsAreNeverCut) {
    // The longest name accepted: 3 characters of "C:\" and 252 letters make 255. One more letter
    // must be refused whole, not shortened to fit.
    const std::string at255 = "C:\\" + std::string(252, 'A');
    struct Case {
        // A std::string rather than a char pointer, so that the row built with an explicit length
        // of 3 keeps its zero byte and the "B" after it.
        std::string name;
        int error;
    };
    const Case cases[] = {
        {"", ErrBadFileName},
        {"C:\\SITE\\*.LST", ErrBadFileName},
        {"CD?.LST", ErrBadFileName},
        {"C:\\SITE*\\X", ErrBadFileName},
        {std::string("A\0B", 3), ErrBadFileName},
        {at255 + "A", ErrBadFileName},   // 256 characters
        {at255, 0},
    };
    for (const Case& c : cases) {
        // Long names are shown by their length alone, which keeps a failure message readable.
        SCOPED_TRACE(c.name.size() > 20 ? std::to_string(c.name.size()) + " characters" : c.name);
        const DosName parts = ParseDosName(c.name);
        EXPECT_EQ(parts.error, c.error);
        // A refused name must leave no components behind that a caller could take for a usable
        // path.
        if (c.error != 0) {
            EXPECT_TRUE(parts.components.empty());
        }
    }
    // The loop checks only the error of the accepted name; here its 252 letters must come back as
    // one uncut component.
    EXPECT_EQ(ParseDosName(at255).components, Components{std::string(252, 'A')});
}

TEST(ParseDosPatternTest, DirectoryAndLastComponent) {
    struct Case {
        std::string pattern;
        int error;
        DosStart start;
        Components directory;
        std::string last;
    };
    // The directory alone has 3 + 256 = 259 characters, and its last component is an ordinary
    // pattern, so the length is the only ground for refusal.
    const std::string longDirectory = "C:\\" + std::string(256, 'D') + "\\*.*";
    const Case cases[] = {
        {"C:\\SITE\\LISTS\\cd1*.lst", 0, DosStart::Drive, {"SITE", "LISTS"}, "cd1*.lst"},
        {"c:/site/lists/CD?.*", 0, DosStart::Drive, {"site", "lists"}, "CD?.*"},
        {"C:\\SITE\\LISTS\\", 0, DosStart::Drive, {"SITE", "LISTS"}, "*"},
        {"C:", 0, DosStart::Drive, {}, "*"},
        {"C:*.TXT", 0, DosStart::Drive, {}, "*.TXT"},
        {"C:\\SITE\\MIXED", 0, DosStart::Drive, {"SITE"}, "MIXED"},
        {"\\", 0, DosStart::Root, {}, "*"},
        {"cd*.lst", 0, DosStart::CurrentDirectory, {}, "cd*.lst"},
        {"TRash\\x.*", 0, DosStart::CurrentDirectory, {"TRash"}, "x.*"},
        {"C:\\..\\SITE\\NOPE\\..\\LISTS\\cd1*.lst", 0, DosStart::Drive, {"SITE", "LISTS"}, "cd1*.lst"},
        {"C:\\SI*\\X", ErrBadFileName, DosStart::CurrentDirectory, {}, ""},   // wildcards in the directory
        {"", ErrBadFileName, DosStart::CurrentDirectory, {}, ""},
        {std::string("A\0\\*", 4), ErrBadFileName, DosStart::CurrentDirectory, {}, ""},
        {longDirectory, ErrBadFileName, DosStart::CurrentDirectory, {}, ""},   // a directory over 255
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern.size() > 40 ? std::to_string(c.pattern.size()) + " characters" : c.pattern);
        const DosPattern parsed = ParseDosPattern(c.pattern);
        EXPECT_EQ(parsed.directory.error, c.error);
        // For a refused pattern only the error is compared; the start, directory and last
        // component in those rows are fillers.
        if (c.error != 0) continue;
        EXPECT_EQ(parsed.directory.start, c.start);
        EXPECT_EQ(parsed.directory.components, c.directory);
        EXPECT_EQ(parsed.pattern, c.last);
    }
}

}  // namespace
