// Fuzz target: any bytes as a DOS name, mapped against a scratch directory
// tree (mixed letter case, names in UTF-8 and in code page 437 bytes, links,
// a loop, a FIFO) whose drives C:, D: and E: lie inside it. The mapping must
// be the one a plain walk of the tree by the naming rules gives, "." and ".."
// resolved in the text and never above a drive's root; names that stay
// inside the tree are also created and removed again, and patterns under
// Trash\ delete exactly their matches. The halves of the input are a pattern
// and a name for the wildcard rule, checked against a plain matcher.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/run_state.h"
#include "dos/delete_files.h"
#include "dos/dos_names.h"
#include "dos/file_handles.h"
#include "dos/wildcard.h"
#include "fuzz_scratch.h"
#include "host/cp437.h"
#include "host/error_numbers.h"
#include "host/names.h"

namespace fs = std::filesystem;

namespace {

void Check(bool holds, const char* what, std::string_view name) {
    if (holds) return;
    std::fprintf(stderr, "property broken: %s\nname: \"%.*s\"\n", what, static_cast<int>(name.size()), name.data());
    std::abort();
}

char Fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string Folded(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = Fold(c);
    return out;
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// The files the Trash directory holds before every deletion.
const char* const TrashFiles[] = {"cd1.lst", "CD12.LST", "cd1old.lst", "cd0.lst", "notes.txt", "x", "a.b.c"};

void MakeFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT, 0644);
    if (fd >= 0) ::close(fd);
}

void MakeTree(const std::string& root) {
    for (const char* dir : {"Site/Lists", "Site/lists", "SITE", "MWORK", "Trash/cd2.lst", "M\u00dcSIK/Lists",
                            "Site/M\x81SIK", "Site/\u00c7a", "Site/\u00e7A"})
        fs::create_directories(root + "/" + dir);
    for (const char* file : {"Site/Lists/cd1.lst", "MWORK/FAREA.DAT", "file.txt", "m\u00fcsik", "Site/m\u00dcsik",
                             "Site/M\u00fcSIK", "Site/\u2502", "Site/X\u2502",
                             "Site/X\xb4", "Site/\u00e0", "Site/x\u00c0"})
        MakeFile(root + "/" + file);
    fs::create_directory_symlink("Site", root + "/link-to-site");
    fs::create_symlink("loop", root + "/loop");
    fs::create_symlink("nowhere", root + "/dangling");
    ::mkfifo((root + "/pipe").c_str(), 0644);
    for (const char* file : TrashFiles) MakeFile(root + "/Trash/" + file);
    // Drives inside the tree; every other letter has no root (error 68).
    for (char letter = 'A'; letter <= 'Z'; ++letter) ::unsetenv((std::string("DOS_DRIVE_") + letter).c_str());
    ::setenv("DOS_DRIVE_C", root.c_str(), 1);
    ::setenv("DOS_DRIVE_D", (root + "/Site").c_str(), 1);
    ::setenv("DOS_DRIVE_E", (root + "/").c_str(), 1);
    ::setenv("DOS_DRIVE_F", "", 1);
}

// Where a name starts and the components after that, as the naming rules
// say: a drive's root without trailing "/", the host root, or ".".
struct Expected {
    int error = 0;
    std::string base;
    bool relative = false;
    std::string_view rest;                 // the name after its drive
    std::vector<std::string> components;   // "." and ".." resolved
    bool insideTree = false;   // may be created: a drive of the tree, or relative and not above "."
};

// The components of `text` with "." dropped and ".." taking away the one
// before it; at the start a ".." stays only in a relative name.
std::vector<std::string> Components(std::string_view text, bool relative) {
    std::vector<std::string> out;
    std::size_t at = 0;
    while (at <= text.size()) {
        std::size_t end = at;
        while (end < text.size() && !IsSeparator(text[end])) ++end;
        const std::string_view c = text.substr(at, end - at);
        at = end + 1;
        if (c.empty() || c == ".") continue;
        if (c == ".." && !out.empty() && out.back() != "..") {
            out.pop_back();
        } else if (c != ".." || relative) {
            out.emplace_back(c);
        }
    }
    return out;
}

Expected Expect(std::string_view name) {
    Expected e;
    std::string_view rest = name;
    const char first = name.empty() ? '\0' : name[0];
    const bool letter = (first >= 'A' && first <= 'Z') || (first >= 'a' && first <= 'z');
    if (letter && name.size() >= 2 && name[1] == ':') {
        const char* root = std::getenv((std::string("DOS_DRIVE_") + static_cast<char>(first & ~0x20)).c_str());
        rest = name.substr(2);
        if (root == nullptr || *root == '\0') {
            e.error = ErrDriveNotAvailable;   // after the name's own refusals
            e.rest = rest;
            return e;
        }
        e.base = root;
        while (e.base.size() > 1 && e.base.back() == '/') e.base.pop_back();
        e.insideTree = true;
    } else if (IsSeparator(first)) {
        e.base = "/";
    } else {
        e.base = ".";
        e.relative = true;
    }
    e.rest = rest;
    e.components = Components(rest, e.relative);
    if (e.relative) e.insideTree = e.components.empty() || e.components.front() != "..";
    return e;
}

// Names in code page 437 and in UTF-8, plainly: as code points, with case
// folded for ASCII letters and the eight letters the code page holds in
// both cases.
constexpr std::pair<char32_t, char32_t> CasePairs[] = {
    {U'\u00c7', U'\u00e7'}, {U'\u00dc', U'\u00fc'}, {U'\u00c9', U'\u00e9'}, {U'\u00c4', U'\u00e4'},
    {U'\u00c5', U'\u00e5'}, {U'\u00c6', U'\u00e6'}, {U'\u00d6', U'\u00f6'}, {U'\u00d1', U'\u00f1'},
};

char32_t FoldCodePoint(char32_t c) {
    if (c >= U'A' && c <= U'Z') return c - U'A' + U'a';
    for (const auto& [upper, lower] : CasePairs)
        if (c == upper) return lower;
    return c;
}

std::u32string FoldedFromCp437(std::string_view bytes) {
    std::u32string out;
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        out += FoldCodePoint(b < 0x80 ? char32_t(b) : Cp437CodePoint(b));
    }
    return out;
}

// Strict UTF-8; none when the bytes are not UTF-8.
std::optional<std::u32string> FoldedFromUtf8(std::string_view bytes) {
    std::u32string out;
    for (std::size_t i = 0; i < bytes.size();) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        const std::size_t length = b < 0x80 ? 1 : b >= 0xC2 && b <= 0xDF ? 2 : b >= 0xE0 && b <= 0xEF ? 3
                                 : b >= 0xF0 && b <= 0xF4 ? 4 : 0;
        if (length == 0 || i + length > bytes.size()) return std::nullopt;
        char32_t c = length == 1 ? b : b & (0xFF >> (length + 1));
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + k]);
            if ((next & 0xC0) != 0x80) return std::nullopt;
            c = (c << 6) | (next & 0x3F);
        }
        const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
        if (c < least[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
        out += FoldCodePoint(c);
        i += length;
    }
    return out;
}

bool HighBytes(std::string_view name) {
    return std::any_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

std::string Utf8Spelling(std::string_view bytes) {
    std::string out;
    for (const char c : bytes) {
        if (static_cast<unsigned char>(c) < 0x80) out += c;
        else out += Cp437Glyph(static_cast<unsigned char>(c));
    }
    return out;
}

// Whether the entry is the component letter case aside: ASCII case only
// for an ASCII component; in the code page 437 bytes or in UTF-8 for one
// with bytes from 80h up.
bool SameIgnoringCase(std::string_view component, std::string_view entry) {
    if (!HighBytes(component)) return Folded(component) == Folded(entry);
    const std::u32string folded = FoldedFromCp437(component);
    return FoldedFromCp437(entry) == folded || FoldedFromUtf8(entry) == folded;
}

// The entry of `dir` the component names: the exact name, then (with bytes
// from 80h up) its UTF-8 spelling, then the first in byte order that is it
// ignoring case; none when there is none or `dir` cannot be listed.
std::optional<std::string> Choose(const std::string& dir, const std::string& component) {
    std::vector<std::string> names;
    std::error_code error;
    for (fs::directory_iterator it(dir, error), end; !error && it != end; it.increment(error))
        names.push_back(it->path().filename().string());
    if (error) return std::nullopt;
    auto has = [&](const std::string& name) { return std::find(names.begin(), names.end(), name) != names.end(); };
    if (has(component)) return component;
    if (HighBytes(component) && has(Utf8Spelling(component))) return Utf8Spelling(component);
    std::optional<std::string> best;
    for (const std::string& name : names)
        if (SameIgnoringCase(component, name) && (!best || name < *best)) best = name;
    return best;
}

void Append(std::string& path, std::string_view component) {
    if (path.empty() || path.back() != '/') path += '/';
    path += component;
}

// The host path of a name, walked plainly: each component found by Choose
// until one is not; that one and all after it (and "." and "..") as formed.
std::string WalkPlainly(const Expected& e) {
    std::string path = e.base;
    bool searching = true;
    for (const std::string& component : e.components) {
        if (!searching || component == "." || component == "..") {
            Append(path, component);
            continue;
        }
        std::string exact = path;
        Append(exact, component);
        struct stat st;
        if (::lstat(exact.c_str(), &st) == 0) {
            path = exact;
            continue;
        }
        const int lookError = errno;
        const std::optional<std::string> chosen = lookError == ENOENT ? Choose(path, component) : std::nullopt;
        Append(path, chosen ? *chosen : component);
        searching = chosen.has_value();
    }
    return path;
}

std::string Joined(std::string base, const std::vector<std::string>& components, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        if (base.empty() || base.back() != '/') base += '/';
        base += components[i];
    }
    return base;
}

// The wildcard rule written plainly: "*" any run, "?" any one byte, ASCII
// case ignored; a pattern ending in ".*" also matches, once stripped of it,
// a name without ".".
bool PlainMatchOnce(std::string_view pattern, std::string_view name) {
    std::vector<std::vector<char>> m(pattern.size() + 1, std::vector<char>(name.size() + 1, 0));
    m[pattern.size()][name.size()] = 1;
    for (std::size_t p = pattern.size(); p-- > 0;) {
        for (std::size_t n = name.size() + 1; n-- > 0;) {
            if (pattern[p] == '*') {
                m[p][n] = m[p + 1][n] || (n < name.size() && m[p][n + 1]);
            } else if (n < name.size() && (pattern[p] == '?' || Fold(pattern[p]) == Fold(name[n]))) {
                m[p][n] = m[p + 1][n + 1];
            }
        }
    }
    return m[0][0] != 0;
}

bool PlainMatch(std::string_view pattern, std::string_view name) {
    if (PlainMatchOnce(pattern, name)) return true;
    return pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*" &&
           name.find('.') == std::string_view::npos && PlainMatchOnce(pattern.substr(0, pattern.size() - 2), name);
}

void CheckName(std::string_view name, const std::string& root) {
    const DosName parts = ParseDosName(name);
    const bool refused = name.empty() || name.size() > MaxDosNameLength ||
                         name.find_first_of(std::string_view("*?\0", 3)) != std::string_view::npos;
    if (refused) {
        Check(parts.error == ErrBadFileName, "a bad name is refused with 64", name);
        return;
    }
    Check(parts.error == 0, "a good name is taken apart", name);
    const HostName mapped = HostNameOf(parts);
    const Expected e = Expect(name);
    Check(mapped.error == e.error, "the mapping's error", name);
    if (e.error != 0) return;
    const std::string exact = Joined(e.base, e.components, e.components.size());
    Check(mapped.path == WalkPlainly(e), "the host path is the one a plain walk by the naming rules finds", name);
    struct stat st;
    if (::lstat(exact.c_str(), &st) == 0) Check(mapped.path == exact, "an exact existing path is kept as it is", name);
    if (!e.insideTree || e.components.empty()) return;

    // Create the file and take it away again; it must lie inside the tree.
    const bool existed = ::lstat(mapped.path.c_str(), &st) == 0;
    const OpenOutcome opened = CreateOrEmptyFile(name);
    if (opened.error != 0) {
        Check(opened.handle == 0, "a refused create gives no handle", name);
        return;
    }
    CloseFile(opened.handle);
    std::error_code error;
    const fs::path created = fs::weakly_canonical(mapped.path, error);
    const std::string inside = created.string();
    Check(!error && inside.compare(0, root.size() + 1, root + "/") == 0, "a created file lies inside the tree", name);
    Check(fs::is_regular_file(created, error), "a created file is a regular file", name);
    // Removed behind the back end: the next check is a run of its own.
    if (!existed) ::unlink(mapped.path.c_str());
}

void CheckPattern(std::string_view pattern, const std::string& root) {
    const DosPattern parsed = ParseDosPattern(pattern);
    if (pattern.empty() || pattern.find('\0') != std::string_view::npos) {
        Check(parsed.directory.error == ErrBadFileName, "a bad pattern is refused with 64", pattern);
        return;
    }
    const Expected e = Expect(pattern);
    // The directory is the part after the drive up to its last separator,
    // the pattern what follows ("*" when nothing does).
    std::size_t last = e.rest.size();
    while (last > 0 && !IsSeparator(e.rest[last - 1])) --last;
    const std::string_view directory = e.rest.substr(0, last);
    const std::string component(e.rest.substr(last));
    if (directory.size() > MaxDosNameLength || directory.find_first_of("*?") != std::string_view::npos) {
        Check(parsed.directory.error == ErrBadFileName, "a pattern with a bad directory is refused with 64", pattern);
        return;
    }
    // The host's refusals come after the name's own.
    const HostName mapped = HostDirectoryOf(parsed.directory);
    if (e.error != 0) {
        Check(mapped.error == e.error, "the pattern's error", pattern);
        return;
    }
    Check(parsed.directory.error == 0 && mapped.error == 0, "a good pattern maps", pattern);
    Expected directoryPart = e;
    directoryPart.components = Components(directory, e.relative);
    Check(mapped.path == WalkPlainly(directoryPart), "the pattern's directory", pattern);
    Check(parsed.pattern == (component.empty() ? std::string("*") : component), "the pattern's last component", pattern);

    // Deletion inside Trash: exactly the matching files go, directories stay.
    // The directory must be Trash as the host resolves it ("link-to-site\..\
    // Trash" is Trash by the name's text, whatever the link leads to).
    std::error_code error;
    if (fs::canonical(mapped.path, error) != fs::path(root + "/Trash") || error) return;
    // Made again behind the back end, so the deletion finds them afresh, as
    // a new run would: whether the host gives the directory a new time for
    // them is the host's affair.
    for (const char* file : TrashFiles) MakeFile(root + "/Trash/" + file);
    HostNamesOfRun afresh;
    const int result = DeleteMatchingFiles(pattern, false);
    bool anyMatch = false;
    for (const char* file : TrashFiles) {
        const bool matches = PlainMatch(parsed.pattern, file);
        anyMatch = anyMatch || matches;
        Check(fs::exists(root + "/Trash/" + file) != matches, "a file goes exactly when it matches", pattern);
    }
    Check(fs::is_directory(root + "/Trash/cd2.lst"), "a directory is never deleted", pattern);
    Check(result == (anyMatch ? ErrNone : ErrFileNotFound), "the deletion's result", pattern);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    MakeTree(EnterScratchDirectory());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string& root = EnterScratchDirectory();
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    // Each check a run of its own, with its own run state.
    {
        RunState state;
        CheckName(input, root);
    }
    {
        RunState state;
        CheckPattern(input, root);
    }
    const std::string_view pattern = input.substr(0, std::min<std::size_t>(size / 2, 64));
    const std::string_view name = input.substr(size / 2, 64);
    Check(WildcardMatch(pattern, name) == PlainMatch(pattern, name), "the wildcard rule", input);
    return 0;
}
