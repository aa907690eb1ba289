// romlist --check over a table of sites: the lines that tell what a run would
// do, the exit status a run then really ends with, and that the check
// changed no file's bytes, times or presence anywhere in the site.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/run_program.h"
#include "support/site_fixture.h"

namespace fs = std::filesystem;

namespace {

// Relative to the site's root, where the standard site's base directory BASE puts it. Cases use it
// to remove, lock or lengthen the database, also when romlist.cfg reaches the same file as
// "C:\base".
constexpr const char* DatabasePath = "BASE/MWORK/FAREA.DAT";

// What every path of a tree looks like from outside: kind, mode, bytes and
// times (access times aside: reading is allowed).
struct PathState {
    // The whole st_mode: the file type bits as well as the permissions, so a file replaced by a
    // directory differs even if the permissions agree.
    mode_t mode = 0;
    // Filled for regular files; left empty for directories, links and FIFOs.
    std::string bytes;
    // Nanoseconds since the epoch. A program can set mtime back with a system call, but ctime then
    // moves to the present, so a change that restores the old mtime still shows.
    std::int64_t mtime = 0, ctime = 0;
    bool operator==(const PathState&) const = default;
};
using TreeState = std::map<std::string, PathState>;

// The paths whose state differs, for the failure message.
std::string Changes(const TreeState& before, const TreeState& after) {
    // Stays empty when the trees agree, which is what the caller compares with; otherwise it holds
    // a line for each path that differs.
    std::string changes;
    for (const auto& [path, state] : before) {
        const auto now = after.find(path);
        if (now == after.end()) changes += path + ": gone\n";
        else if (!(now->second == state)) changes += path + ": changed\n";
    }
    // The first loop walks the old paths and so cannot meet one that was added; this one looks for
    // those alone, as changed paths are already told.
    for (const auto& [path, state] : after) {
        if (!before.contains(path)) changes += path + ": new\n";
    }
    return changes;
}

// Widened to 64 bits before the multiplication: 978307200 s becomes 978307200000000000 ns, far
// beyond 32 bits but within the range of int64_t.
std::int64_t Nanoseconds(const timespec& t) { return std::int64_t{t.tv_sec} * 1000000000 + t.tv_nsec; }

// Takes a snapshot that Changes can compare with a later one. Keys are relative to the root, so
// the failure message shows short paths such as BASE/MWORK/FAREA.DAT.
TreeState StateOf(const TestSite& site) {
    TreeState tree;
    const auto note = [&](const fs::path& path) {
        struct stat st;
        // A path that cannot be looked at gets no entry. Seen in one snapshot and not in the
        // other, it is told as gone or new.
        if (::lstat(path.c_str(), &st) != 0) return;
        PathState& state = tree[fs::relative(path, site.Root()).string()];
        state = PathState{st.st_mode, {}, Nanoseconds(st.st_mtim), Nanoseconds(st.st_ctim)};
        // The test for a regular file is needed for more than speed: some cases put a FIFO among
        // the lists, and opening that for reading would wait for a writer.
        if (S_ISREG(st.st_mode)) state.bytes = site.ReadFile(fs::relative(path, site.Root()).string());
    };
    // The recursive iterator yields what is below its start but not the start itself. The root
    // matters too: its times change when an entry is made or removed directly in it.
    note(site.Root());
    std::error_code error;
    // The error_code forms keep an unreadable directory from throwing out of the test; an error
    // ends the walk with what was gathered so far.
    for (auto it = fs::recursive_directory_iterator(site.Root(), error); !error && it != fs::recursive_directory_iterator();
         it.increment(error)) {
        note(it->path());
    }
    return tree;
}

// Sets every modification time of the tree far back, so that any change by
// the check shows however coarse the file system's clock is.
void AgeTree(const TestSite& site) {
    // The first element is the access time, the second the modification time, in the order
    // utimensat takes them.
    const timespec times[2] = {{978307200, 0}, {978307200, 0}};
    std::vector<fs::path> paths{site.Root()};
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(site.Root(), error); !error && it != fs::recursive_directory_iterator();
         it.increment(error)) {
        paths.push_back(it->path());
    }
    // AT_SYMLINK_NOFOLLOW ages a link itself and not its target. The call moves each path's ctime
    // to the present, so the tree must be aged before the snapshot is taken, not after.
    for (const fs::path& path : paths) ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

// Splits at LF and drops it. A last line without LF still counts, an empty line gives an empty
// string, and empty text gives no lines.
std::vector<std::string> LinesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The regular files of LISTS named cd<digit>*.lst, by their name in small
// letters, with their bytes.
std::map<std::string, std::string> ListsOf(const TestSite& site) {
    std::map<std::string, std::string> lists;
    std::error_code error;
    // With the error_code a missing LISTS gives an end iterator and so an empty map, as in the
    // cases that remove or rename the directory.
    for (const auto& entry : fs::directory_iterator(site.Path("LISTS"), error)) {
        std::string name = entry.path().filename().string();
        // The cast to unsigned char is needed because std::tolower is undefined for negative
        // values, which bytes above 7Fh are where char is signed.
        for (char& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        // Seven characters is the shortest name that fits, "cd1.lst"; testing the length first
        // also makes name[2] valid. "cd12.lst" passes as the third character is 1, while "cd0.lst"
        // is left out.
        if (!entry.is_regular_file() || name.size() < 7 || !name.starts_with("cd") || name[2] < '1' || name[2] > '9' ||
            !name.ends_with(".lst")) {
            continue;
        }
        // The key is in small letters but the file is read by its spelling on the disk. A list
        // CD1.LST before a run and cd1.lst after it thus share the key "cd1.lst" and compare by
        // their bytes.
        lists[name] = site.ReadFile("LISTS/" + entry.path().filename().string());
    }
    return lists;
}

ProgramResult RunIn(const TestSite& site, ProgramRun run) {
    run.directory = site.Root().string();
    return RunRomlist(run);
}

// The site most cases start from: three CDs with records, records on no CD
// of every kind, and lists of an earlier run beside a file the purge keeps.
void MakeStandardSite(const TestSite& site) {
    site.WriteConfig("BASE", "LISTS", "3");
    // The position is the record number, counted from 1, and the value its CD. CD 1 has records 1
    // and 7, CD 2 has 2, 4 and 9, CD 3 has 3 and 6. Record 5 is on CD 0, record 8 on CD 7 above
    // the count of 3, and record 10 on CD -1. The expected lines of the cases rest on these
    // numbers.
    site.WriteDatabase({1, 2, 3, 2, 0, 3, 1, 7, 2, -1});
    // cd12.lst and CD4.LST are above the count of 3, so a run deletes them without writing them
    // again. The text "old" is no record number, so these lists cannot be compared record by
    // record.
    for (const char* name : {"cd1.lst", "cd2.lst", "cd12.lst", "CD4.LST"}) site.WriteFile(std::string("LISTS/") + name, "old\r\n");
    site.WriteFile("LISTS/cd0.lst", "keep\r\n");
}

// In place of the standard site's old lists, those a run writes for it, as a
// DOS site moved with its lists has them (names in capitals).
void MakeListsOfARun(const TestSite& site) {
    // The old names must go first: where the file system tells case apart, cd1.lst would otherwise
    // stay beside the CD1.LST written next.
    for (const char* name : {"cd1.lst", "cd2.lst", "cd12.lst", "CD4.LST"}) Remove(site, std::string("LISTS/") + name);
    // These bytes follow from the records of MakeStandardSite and must change with them: records 1
    // and 7 are on CD 1, in rising order, each number ended by CR LF.
    site.WriteFile("LISTS/CD1.LST", "1\r\n7\r\n");
    site.WriteFile("LISTS/CD2.LST", "2\r\n4\r\n9\r\n");
    site.WriteFile("LISTS/CD3.LST", "3\r\n6\r\n");
}

// Runs each row on a new site twice: first with --check, whose lines, exit status and lack of side
// effects are tested, then without arguments, to show that the run ends with the status the check
// foretold. A row states just how its site departs from the standard one.
TEST(Check, TellsWhatARunWouldDoAndChangesNothing) {
    struct Case {
        const char* what;
        // Called after MakeStandardSite and before the site is handed over and aged, so it may
        // write, remove or chmod freely. It returns nothing, which the ASSERT macros used in some
        // rows need.
        std::function<void(const TestSite&)> arrange;   // on the standard site
        bool unprivileged;                               // permissions must bite: as user 65534 when root
        int status;                                      // of the check, and of the run after it
        std::vector<std::string> lines;                  // lines the check prints, each whole
        // The value "<site>" is replaced by the site's root before the run, as the root is not
        // known when the table is built.
        std::vector<std::pair<std::string, std::string>> environment = {};
        // Looked for anywhere in the output, so part of a line is enough, unlike the texts in
        // lines. Used to show that a message which does not apply is left out.
        std::vector<std::string> absent = {};            // texts no line of the check holds
    };
    // From the records of MakeStandardSite: CDs 1, 2 and 3 have 2, 3 and 2 records.
    const std::string standardLists = "  lists: 3 of 3 CDs would get one; the largest is CD 2 with 3 records";
    // The names are in byte order: capitals come before small letters, and cd12.lst before cd2.lst
    // because 1 sorts before 2. cd0.lst is not among them, as the purge keeps it.
    const std::string standardPurge = "  purge: would delete 4 old lists: CD4.LST cd1.lst cd12.lst cd2.lst";
    // Expected where a run ends before the lists, at the CD count or FAREA.DAT. With the list
    // directory itself at fault the purge is reached, and other purge lines are expected.
    const std::string noPurge = "  purge: none, a run ends before it";
    // Rows put the old list's name in front, spelt as on the disk: "  cd1.lst" for the standard
    // site, "  CD1.LST" after MakeListsOfARun.
    const std::string oldForm =
        ": its old bytes are not lines of record numbers as this program writes them (digits, then CR LF)";
    // In the first row cd1.lst and cd2.lst exist with other bytes and count as changed, cd3.lst
    // does not exist and is new, and CD4.LST and cd12.lst have no CD up to 3 and are gone: 0 the
    // same, 2 changed, 1 new, 2 gone.
    const Case cases[] = {
        {"a good site", [](const TestSite&) {}, false, 0,
         {"romlist.cfg line 1: \"BASE\"", "romlist.cfg line 2: \"LISTS\"", "romlist.cfg line 3: \"3\"", "CD count: 3",
          "base directory \"BASE\" -> \"./BASE\": exists, a directory",
          "database \"BASE\\MWORK\\FAREA.DAT\" -> \"./BASE/MWORK/FAREA.DAT\": exists",
          "  40960 bytes: 10 records", standardLists, "  records on no CD: 3", "    with CD 0: 1 (record 5)",
          "    with a CD below 0: 1 (record 10)", "    with a CD above 3: 1 (record 8)",
          "list directory \"LISTS\" -> \"./LISTS\": exists, a directory, writable", standardPurge,
          "compared with the old lists: 0 the same, 2 changed, 1 new, 2 gone", "  cd1.lst" + oldForm,
          "  cd2.lst" + oldForm, "  new: cd3.lst", "  gone: CD4.LST cd12.lst",
          "outcome: a run would go through: exit status 0"},
         {}, {"warning", "would write every list as it is now"}},
        {"the old lists are those a run writes: a site moved unchanged", MakeListsOfARun, false, 0,
         {"  purge: would delete 3 old lists: CD1.LST CD2.LST CD3.LST",
          "compared with the old lists: 3 the same, 0 changed, 0 new, 0 gone",
          "  the run would write every list as it is now"}},
        {"one old list changed: the records gained and lost",
         [](const TestSite& s) {
             // Comes first because it writes all three lists; the lines after it then spoil two of
             // them, and CD3.LST stays the one that is the same.
             MakeListsOfARun(s);
             // The run would write 1 and 7, so against this list 7 is gained and 5 is lost.
             s.WriteFile("LISTS/CD1.LST", "1\r\n5\r\n");
             // The run would write 2, 4 and 9. Of these 2 and 4 are not here and are gained; 1, 3,
             // 5, 6, 7 and 8 are lost. Six is one more than the five numbers a line shows, hence
             // "and 1 more".
             s.WriteFile("LISTS/CD2.LST", "1\r\n3\r\n5\r\n6\r\n7\r\n8\r\n9\r\n");
         },
         false, 0,
         {"compared with the old lists: 1 the same, 2 changed, 0 new, 0 gone",
          "  cd1.lst would change: records gained: 1 (7); records lost: 1 (5)",
          "  cd2.lst would change: records gained: 2 (2 4); records lost: 6 (1 3 5 6 7 and 1 more)"},
         {}, {"not lines of record numbers", "every list as it is now"}},
        {"a list new and a list gone",
         [](const TestSite& s) {
             MakeListsOfARun(s);
             // CD 3 still has records 3 and 6, so its list is new once the old one is away.
             Remove(s, "LISTS/CD3.LST");
             // CD 5 is above the count of 3, so no list takes the place of this one and it is
             // gone.
             s.WriteFile("LISTS/cd5.lst", "11\r\n");
         },
         false, 0,
         {"compared with the old lists: 2 the same, 0 changed, 1 new, 1 gone", "  new: cd3.lst", "  gone: cd5.lst"}},
        {"an old list with LF line ends",
         [](const TestSite& s) {
             MakeListsOfARun(s);
             // The numbers are those the run would write and just the line ends differ, so the
             // list counts as changed but no record is gained or lost.
             s.WriteFile("LISTS/CD1.LST", "1\n7\n");
         },
         false, 0,
         {"compared with the old lists: 2 the same, 1 changed, 0 new, 0 gone", "  CD1.LST" + oldForm,
          "  cd1.lst would change: the same records, written as this program writes them"}},
        {"an old list ending in an end-of-file byte: the same records",
         [](const TestSite& s) {
             MakeListsOfARun(s);
             // 1Ah is the byte DOS programs put at the end of a text file. The check reads the
             // numbers before it, yet still counts the list as changed, since the run would write
             // it without that byte.
             s.WriteFile("LISTS/CD1.LST", "1\r\n7\r\n\x1a");
         },
         false, 0,
         {"compared with the old lists: 2 the same, 1 changed, 0 new, 0 gone", "  CD1.LST" + oldForm,
          "  cd1.lst would change: the same records, written as this program writes them"}},
        {"an old list of the same records in another order",
         [](const TestSite& s) {
             MakeListsOfARun(s);
             // A run writes record numbers in rising order, so 7 before 1 is not its form; as a
             // set the records are equal, and none may be told as gained.
             s.WriteFile("LISTS/CD1.LST", "7\r\n1\r\n");
         },
         false, 0,
         {"compared with the old lists: 2 the same, 1 changed, 0 new, 0 gone", "  CD1.LST" + oldForm,
          "  cd1.lst would change: the same records, written as this program writes them"},
         {}, {"records gained"}},
        {"an old list with a negative number before its records: not lines of record numbers",
         [](const TestSite& s) {
             MakeListsOfARun(s);
             // No record has a negative number, so the file is not taken as a list of records at
             // all: the line on its form is expected, and none that compares records.
             s.WriteFile("LISTS/CD1.LST", "-5\r\n1\r\n7\r\n");
         },
         false, 0,
         {"compared with the old lists: 2 the same, 1 changed, 0 new, 0 gone", "  CD1.LST" + oldForm},
         {}, {"would change"}},
        {"an old list with minus zero before its records: not lines of record numbers",
         [](const TestSite& s) {
             MakeListsOfARun(s);
             // As a number this is zero, so a test for values below zero would let it through; the
             // sign alone must make the line no record number.
             s.WriteFile("LISTS/CD1.LST", "-0\r\n1\r\n7\r\n");
         },
         false, 0,
         {"compared with the old lists: 2 the same, 1 changed, 0 new, 0 gone", "  CD1.LST" + oldForm},
         {}, {"would change"}},
        {"a read-only old list of no CD, which the purge leaves: not gone",
         [](const TestSite& s) {
             MakeListsOfARun(s);
             // CD 4 is above the count of 3, so the run has no need to write this file, and its
             // being read-only does not stop the run: status 0.
             s.WriteFile("LISTS/CD4.LST", "5\r\n");
             Chmod(s, "LISTS/CD4.LST", 0444);
         },
         true, 0,
         {"  purge: would leave 1 read-only file: CD4.LST",
          "compared with the old lists: 3 the same, 0 changed, 0 new, 0 gone",
          "  the run would write every list as it is now"},
         {}, {"gone:"}},
        {"a directory at a list's name: the list is new",
         [](const TestSite& s) {
             MakeListsOfARun(s);
             Remove(s, "LISTS/CD2.LST");
             // A directory is no old list to compare with, so the list of CD 2 counts as new
             // although the name is taken. The run cannot write there and ends with 75.
             s.MakeDir("LISTS/cd2.lst");
         },
         false, 75,
         {"compared with the old lists: 2 the same, 0 changed, 1 new, 0 gone", "  new: cd2.lst"},
         {}, {"cannot be read"}},
        {"a link at a list's name to a file of its bytes: the purge removes the link, the list is new",
         [](const TestSite& s) {
             MakeListsOfARun(s);
             Remove(s, "LISTS/CD1.LST");
             // Exactly the bytes the run writes for CD 1: a check that followed the link would
             // count the list as the same instead of new.
             s.WriteFile("LISTS/one.txt", "1\r\n7\r\n");
             // The target is relative and so resolves inside LISTS. ASSERT_EQ leaves just this
             // lambda when it fails; the row's runs still follow, on a site not fully arranged.
             ASSERT_EQ(::symlink("one.txt", s.Path("LISTS/cd1.lst").c_str()), 0);
         },
         false, 0,
         {"  purge: would delete 3 old lists: CD2.LST CD3.LST cd1.lst",
          "compared with the old lists: 2 the same, 0 changed, 1 new, 0 gone", "  new: cd1.lst"}},
        {"a site on a drive, FAREA.DAT with a partial record",
         [](const TestSite& s) {
             // Small letters, slashes and a trailing slash must still find BASE and LISTS. With 12
             // CDs record 8 on CD 7 gets a list as well: 4 lists, and records 5 and 10 left on no
             // CD.
             s.WriteConfig("C:\\base", "c:/lists/", "12 CDs");
             // Ten records of 4096 bytes are 40960; the three more make 40963 and start an
             // eleventh record that is not read. The old bytes are read before the file is written
             // anew.
             s.WriteFile(DatabasePath, s.ReadFile(DatabasePath) + "xyz");
         },
         false, 0,
         {"romlist.cfg line 3: \"12 CDs\"", "CD count: 12",
          "database \"C:\\base\\MWORK\\FAREA.DAT\" -> \"<site>/BASE/MWORK/FAREA.DAT\": exists",
          "  40963 bytes: 10 records and a partial record of 3 bytes after them, which is not read",
          "  lists: 4 of 12 CDs would get one; the largest is CD 2 with 3 records", "  records on no CD: 2",
          "list directory \"c:/lists/\" -> \"<site>/LISTS\": exists, a directory, writable",
          "warning: romlist.cfg line 3 \"12 CDs\" has text after its number: a run reads the CD count as 12"},
         {{"DOS_DRIVE_C", "<site>"}}},
        {"many records on no CD",
         [](const TestSite& s) { s.WriteDatabase({0, 5, 0, -3, 0, 0, 1, 0, 0, 9, -1}); }, false, 0,
         {"  lists: 1 of 3 CDs would get one; the largest is CD 1 with 1 record", "  records on no CD: 10",
          "    with CD 0: 6 (records 1 3 5 6 8 and 1 more)", "    with a CD below 0: 2 (records 4 11)",
          "    with a CD above 3: 2 (records 2 10)"}},
        {"exactly five records on CD 0, and a tie for the largest list",
         [](const TestSite& s) { s.WriteDatabase({0, 0, 2, 0, 1, 0, 1, 0, 2}); }, false, 0,
         {"  lists: 2 of 3 CDs would get one; the largest is CD 1 with 2 records",
          "    with CD 0: 5 (records 1 2 4 6 8)"},
         {}, {"and 0 more"}},
        {"MWORK missing", [](const TestSite& s) { Remove(s, "BASE/MWORK"); }, false, 76,
         {"database \"BASE\\MWORK\\FAREA.DAT\" -> \"./BASE/MWORK/FAREA.DAT\": missing: no \"MWORK\" in \"./BASE\"",
          noPurge,
          "outcome: a run would stop with error 76 (path not found) opening FAREA.DAT, changing no list: exit status 76"},
         {}, {"compared with the old lists"}},
        {"MWORK is a file",
         [](const TestSite& s) {
             Remove(s, "BASE/MWORK");
             // Ends with the same error 76 as a missing MWORK, but the check must tell that the
             // name exists and is no directory.
             s.WriteFile("BASE/MWORK", "");
         },
         false, 76,
         {"database \"BASE\\MWORK\\FAREA.DAT\" -> \"./BASE/MWORK/FAREA.DAT\": missing: \"./BASE/MWORK\" is not a "
          "directory"}},
        {"FAREA.DAT missing: a run stops, changing no list", [](const TestSite& s) { Remove(s, DatabasePath); },
         false, 53,
         {"database \"BASE\\MWORK\\FAREA.DAT\" -> \"./BASE/MWORK/FAREA.DAT\": missing: no \"FAREA.DAT\" in "
          "\"./BASE/MWORK\"",
          "  copy the site's FAREA.DAT there, or correct the base directory on line 1 of romlist.cfg", noPurge,
          "outcome: a run would stop with error 53 (file not found) opening FAREA.DAT, changing no list: exit status "
          "53"},
         {}, {"create", "compared with the old lists"}},
        {"FAREA.DAT empty: no CD gets a list", [](const TestSite& s) { s.WriteDatabase({}); }, false, 0,
         {"  0 bytes: 0 records", "  lists: none of the 3 CDs would get one",
          "warning: BASE\\MWORK\\FAREA.DAT holds no record (it is empty), so no CD has a list",
          "outcome: a run would go through: exit status 0"}},
        {"FAREA.DAT shorter than a record", [](const TestSite& s) { s.WriteFile(DatabasePath, std::string(100, 'x')); },
         false, 0,
         {"  100 bytes: 0 records and a partial record of 100 bytes after them, which is not read",
          "warning: BASE\\MWORK\\FAREA.DAT holds no record (its 100 bytes are less than one record of 4096), so no "
          "CD has a list"}},
        {"a base directory that ends in a space",
         [](const TestSite& s) { s.WriteConfig("BASE ", "LISTS", "3"); }, false, 76,
         {"warning: romlist.cfg line 1 \"BASE \" ends in a space, which a run takes as part of the name",
          "  line 1 of romlist.cfg ends in a space, after \"BASE\", which is part of the name: remove it"}},
        {"a list directory that ends in two spaces",
         [](const TestSite& s) { s.WriteConfig("BASE", "LISTS  ", "3"); }, false, 76,
         {"warning: romlist.cfg line 2 \"LISTS  \" ends in a space, which a run takes as part of the name"}},
        {"romlist.cfg in UTF-8 without the mark",
         [](const TestSite& s) {
             fs::rename(s.Path("LISTS"), s.Path("L\u00dcSTS"));
             // The letter is the bytes C3h 9Ch in UTF-8, which code page 437 shows as two
             // characters; hence the odd spelling in the expected line. The directory is found by
             // the second reading, as UTF-8.
             s.WriteConfig("BASE", "L\u00dcSTS", "3");
         },
         false, 0,
         {"romlist.cfg line 2: \"L\u251c\u00a3STS\"",
          "warning: romlist.cfg line 2 \"L\u251c\u00a3STS\" is UTF-8 without a byte order mark: a run reads it as "
          "code page 437, and a name not found so as UTF-8, \"L\u00dcSTS\"; save romlist.cfg in code page 437, or "
          "as UTF-8 with the mark, for one reading",
          "outcome: a run would go through: exit status 0"},
         {}, {"line 1 \"BASE\" is UTF-8"}},
        {"FAREA.DAT read-only in a read-only MWORK: read",
         [](const TestSite& s) {
             Chmod(s, DatabasePath, 0444);
             // Mode 0555 still lets the directory be searched and 0444 lets the file be read,
             // which is enough for a database that is not written: status 0.
             Chmod(s, "BASE/MWORK", 0555);
         },
         true, 0, {"  40960 bytes: 10 records", standardLists, "outcome: a run would go through: exit status 0"}},
        {"FAREA.DAT unreadable", [](const TestSite& s) { Chmod(s, DatabasePath, 0000); }, true, 75,
         {"  cannot be read: error 75 (access denied)", noPurge,
          "outcome: a run would stop with error 75 (access denied) reading FAREA.DAT, changing no list: exit status 75"}},
        {"FAREA.DAT is a directory",
         [](const TestSite& s) {
             Remove(s, DatabasePath);
             // The directory fails with 75 at the opening, whereas the unreadable file of the row
             // before fails with 75 at the reading; the outcome lines differ in that word.
             s.MakeDir(DatabasePath);
         },
         false, 75,
         {"database \"BASE\\MWORK\\FAREA.DAT\" -> \"./BASE/MWORK/FAREA.DAT\": exists, a directory",
          "outcome: a run would stop with error 75 (access denied) opening FAREA.DAT, changing no list: exit status 75"}},
        {"a drive without DOS_DRIVE_", [](const TestSite& s) { s.WriteConfig("Q:\\BASE", "LISTS", "3"); }, false, 68,
         {"base directory \"Q:\\BASE\": error 68 (drive not available): DOS_DRIVE_Q is unset or empty (set DOS_DRIVE_Q "
          "to the host directory that holds drive Q:, e.g. DOS_DRIVE_Q=/srv/bbs)",
          "database \"Q:\\BASE\\MWORK\\FAREA.DAT\": error 68 (drive not available): DOS_DRIVE_Q is unset or empty "
          "(set DOS_DRIVE_Q to the host directory that holds drive Q:, e.g. DOS_DRIVE_Q=/srv/bbs)",
          noPurge,
          "outcome: a run would stop with error 68 (drive not available) opening FAREA.DAT, changing no list: exit status 68"},
         {{"DOS_DRIVE_Q", ""}}},
        {"the list directory on a drive without DOS_DRIVE_",
         [](const TestSite& s) { s.WriteConfig("BASE", "Q:\\LISTS", "3"); }, false, 68,
         {"list directory \"Q:\\LISTS\": error 68 (drive not available): DOS_DRIVE_Q is unset or empty (set "
          "DOS_DRIVE_Q to the host directory that holds drive Q:, e.g. DOS_DRIVE_Q=/srv/bbs)",
          "  purge: would delete no old list",
          "outcome: a run would stop with error 68 (drive not available) at CD 1 (cd1.lst), changing no list: exit "
          "status 68"},
         {{"DOS_DRIVE_Q", ""}}},
        {"the list directory missing", [](const TestSite& s) { Remove(s, "LISTS"); }, false, 76,
         {"list directory \"LISTS\" -> \"./LISTS\": missing: no \"LISTS\" in \".\"",
          "outcome: a run would stop with error 76 (path not found) at CD 1 (cd1.lst), changing no list: exit status "
          "76"}},
        {"an invalid count", [](const TestSite& s) { s.WriteConfig("BASE", "LISTS", "0"); }, false, 1,
         {"CD count: 0, invalid: it must be 1 to 9999", noPurge,
          "outcome: a run would end at the CD count, showing INVALID ROMLIST.CFG FILE!!! and touching nothing: exit "
          "status 1"},
         {}, {"compared with the old lists"}},
        {"an invalid count with FAREA.DAT missing: nothing said of it",
         [](const TestSite& s) {
             s.WriteConfig("BASE", "LISTS", "-1");
             // The count is judged before the database is looked for, so the status is 1 and not
             // 53, and the advice to copy FAREA.DAT must not appear.
             Remove(s, DatabasePath);
         },
         false, 1, {"CD count: -1, invalid: it must be 1 to 9999"}, {}, {"copy the site's FAREA.DAT"}},
        {"a count of 9999", [](const TestSite& s) { s.WriteConfig("BASE", "LISTS", "9999"); }, false, 0,
         {"CD count: 9999", "  lists: 4 of 9999 CDs would get one; the largest is CD 2 with 3 records",
          "outcome: a run would go through: exit status 0"}},
        {"text after the number in line 3", [](const TestSite& s) { s.WriteConfig("BASE", "LISTS", "3,2"); }, false, 0,
         {"CD count: 3",
          "warning: romlist.cfg line 3 \"3,2\" has text after its number: a run reads the CD count as 3"}},
        {"line 3 without a number", [](const TestSite& s) { s.WriteConfig("BASE", "LISTS", " three"); }, false, 1,
         {"warning: romlist.cfg line 3 \" three\" does not start with a number: a run reads the CD count as 0"}},
        {"a count beyond 16 bits", [](const TestSite& s) { s.WriteConfig("BASE", "LISTS", "70000"); }, false, 1,
         {"CD count: invalid: line 3 reads as a number beyond -32768 to 32767"}},
        {"an invalid count with MWORK missing: the count comes first",
         [](const TestSite& s) {
             // One above the highest valid count, 9999. A missing MWORK alone would give 76;
             // status 1 shows which is tested first.
             s.WriteConfig("BASE", "LISTS", "10000");
             Remove(s, "BASE/MWORK");
         },
         false, 1, {"CD count: 10000, invalid: it must be 1 to 9999"}},
        {"no romlist.cfg", [](const TestSite& s) { Remove(s, "romlist.cfg"); }, false, 53,
         {"romlist.cfg: error 53 (file not found)",
          "outcome: a run would stop with error 53 (file not found) reading romlist.cfg, touching nothing: exit "
          "status 53"}},
        {"romlist.cfg ends early", [](const TestSite& s) { s.WriteConfigBytes("BASE\r\nLISTS"); }, false, 62,
         {"romlist.cfg: error 62 (input past end)"}, {}, {"warning"}},
        {"romlist.cfg with LF line ends", [](const TestSite& s) { s.WriteConfigBytes("BASE\nLISTS\n3\n"); }, false, 62,
         {"romlist.cfg: error 62 (input past end)",
          "warning: romlist.cfg has lines ended by LF alone; a run, like DOS, ends a line only at CR LF: save it with "
          "CR LF line ends"}},
        {"romlist.cfg with LF alone only after line 3",
         [](const TestSite& s) { s.WriteConfigBytes("BASE\r\nLISTS\r\n3\n"); }, false, 0,
         {"CD count: 3",
          "warning: romlist.cfg has lines ended by LF alone; a run, like DOS, ends a line only at CR LF: save it with "
          "CR LF line ends"}},
        {"a UTF-8 romlist.cfg with a letter on line 3: shown as that letter",
         [](const TestSite& s) { s.WriteConfigBytes("\xEF\xBB\xBF" "BASE\r\nLISTS\r\n3 CDs \xC3\xA9\r\n"); },
         false, 0,
         {"romlist.cfg line 3: \"3 CDs \u00e9\"", "CD count: 3",
          "warning: romlist.cfg line 3 \"3 CDs \u00e9\" has text after its number: a run reads the CD count as 3"}},
        {"romlist.cfg with a byte order mark",
         [](const TestSite& s) { s.WriteConfigBytes("\xEF\xBB\xBF" "BASE\r\nLISTS\r\n0\r\n"); }, false, 1,
         {"warning: romlist.cfg starts with a UTF-8 byte order mark (EF BB BF, as some Windows editors save it), "
          "which a run skips"},
         {}, {"LF alone"}},
        {"a read-only old list", [](const TestSite& s) { Chmod(s, "LISTS/cd2.lst", 0444); }, true, 75,
         {"  purge: would delete 3 old lists: CD4.LST cd1.lst cd12.lst", "  purge: would leave 1 read-only file: cd2.lst",
          "outcome: a run would stop with error 75 (access denied) at CD 2 (cd2.lst), changing no list: exit status 75"}},
        {"a read-only old list in a list directory not writable",
         [](const TestSite& s) {
             // A file can be in the way for two reasons here: cd2.lst is told as read-only, the
             // other three as held by the directory. The run already stops at CD 1, before it
             // comes to cd2.lst.
             Chmod(s, "LISTS/cd2.lst", 0444);
             Chmod(s, "LISTS", 0555);
         },
         true, 75,
         {"  purge: would leave 1 read-only file: cd2.lst",
          "  purge: would leave 3 files it may not remove from the directory: CD4.LST cd1.lst cd12.lst",
          "outcome: a run would stop with error 75 (access denied) at CD 1 (cd1.lst), changing no list: exit status 75"}},
        {"a list directory that may not be searched",
         [](const TestSite& s) { Chmod(s, "LISTS", 0666); }, true, 75,
         {"list directory \"LISTS\" -> \"./LISTS\": exists, a directory, not writable: error 75 (access denied)",
          "outcome: a run would stop with error 75 (access denied) at CD 1 (cd1.lst), changing no list: exit status 75"}},
        {"a link under a list name in a list directory not writable",
         [](const TestSite& s) {
             Remove(s, "LISTS/cd2.lst");
             ASSERT_EQ(::symlink("../romlist.cfg", s.Path("LISTS/cd2.lst").c_str()), 0);
             // Must come after the link is made: without root's rights the test could no longer
             // change entries of LISTS. The link is counted with the files that may not be
             // removed, not as a read-only one.
             Chmod(s, "LISTS", 0555);
         },
         true, 75,
         {"  purge: would leave 4 files it may not remove from the directory: CD4.LST cd1.lst cd12.lst cd2.lst",
          "outcome: a run would stop with error 75 (access denied) at CD 1 (cd1.lst), changing no list: exit status 75"}},
        {"a read-only old list in capitals, above the count",
         [](const TestSite& s) { Chmod(s, "LISTS/CD4.LST", 0444); }, true, 0,
         {"  purge: would leave 1 read-only file: CD4.LST", "outcome: a run would go through: exit status 0"}},
        {"the list directory not writable",
         [](const TestSite& s) {
             Remove(s, "LISTS/cd1.lst");
             Remove(s, "LISTS/cd2.lst");
             // Last again, as the two removals need a writable directory. CD4.LST and cd12.lst
             // remain, the 2 files the purge would leave.
             Chmod(s, "LISTS", 0555);
         },
         true, 75,
         {"list directory \"LISTS\" -> \"./LISTS\": exists, a directory, not writable: error 75 (access denied)",
          "  purge: would delete no old list",
          "  purge: would leave 2 files it may not remove from the directory: CD4.LST cd12.lst",
          "outcome: a run would stop with error 75 (access denied) at CD 1 (cd1.lst), changing no list: exit status 75"}},
        {"the list directory not writable, its old lists are: no new list can be written beside them",
         [](const TestSite& s) {
             // Now CDs 1, 2 and 3, the ones with records, each have an old list that is writable
             // itself. The run must still stop at CD 1, because it needs to make new entries in
             // the directory.
             s.WriteFile("LISTS/cd3.lst", "old\r\n");
             s.WriteConfig("BASE", "LISTS", "4");
             Chmod(s, "LISTS", 0555);
         },
         true, 75,
         {"outcome: a run would stop with error 75 (access denied) at CD 1 (cd1.lst), changing no list: exit status "
          "75"}},
        {"lists a killed run left unfinished",
         [](const TestSite& s) {
             // Names in small and in capital letters both count, and CD17.LS~ counts though 17 is
             // above the count of 3. With cd02.ls~ left out for its leading zero the warning says
             // 2.
             s.WriteFile("LISTS/cd2.ls~", "2\r\n");
             s.WriteFile("LISTS/CD17.LS~", "");
             s.WriteFile("LISTS/cd02.ls~", "");   // not a name of the run's own
         },
         false, 0,
         {"warning: the list directory holds 2 lists a run that was killed left unfinished (CD17.LS~ cd2.ls~); a run "
          "removes them before anything else",
          "outcome: a run would go through: exit status 0"}},
        {"a list name is a directory",
         [](const TestSite& s) {
             Remove(s, "LISTS/cd2.lst");
             // A directory is not deleted by the purge, which reports it as an entry that is no
             // file; the run then fails when it comes to CD 2.
             s.MakeDir("LISTS/cd2.lst");
         },
         false, 75,
         {"  purge: would leave 1 entry that is not a file: cd2.lst",
          "outcome: a run would stop with error 75 (access denied) at CD 2 (cd2.lst), changing no list: exit status 75"}},
        {"a list name is a FIFO nobody reads",
         [](const TestSite& s) {
             Remove(s, "LISTS/cd2.lst");
             // Nobody has the FIFO open for reading, so a plain open for writing would wait; the
             // run is expected to end with 68 instead.
             ASSERT_EQ(::mkfifo(s.Path("LISTS/cd2.lst").c_str(), 0644), 0);
         },
         false, 68,
         {"outcome: a run would stop with error 68 (drive not available) at CD 2 (cd2.lst), changing no list: exit "
          "status 68"}},
        {"a directory cd2.lst beside a FIFO CD2.LST: the exact spelling is found",
         [](const TestSite& s) {
             Remove(s, "LISTS/cd2.lst");
             s.MakeDir("LISTS/cd2.lst");
             // The two entries give different errors, 75 for the directory and 68 for the FIFO, so
             // the status tells which one was found.
             ASSERT_EQ(::mkfifo(s.Path("LISTS/CD2.LST").c_str(), 0644), 0);
         },
         false, 75,
         {"outcome: a run would stop with error 75 (access denied) at CD 2 (cd2.lst), changing no list: exit status 75"}},
        {"a DOS site copied to UTF-8 names",
         [](const TestSite& s) {
             fs::rename(s.Path("BASE"), s.Path("M\u00dcSIK"));
             fs::rename(s.Path("LISTS"), s.Path("m\u00fcsik \u2502 lists"));
             // In code page 437 the byte 9Ah is the capital letter, 81h the small one and B3h the
             // vertical line. The names on the disk hold the same characters in UTF-8, so the
             // bytes must be translated before they can match, and the letters A to Z matched
             // whatever their case.
             s.WriteConfig("M\x9aSIK", "M\x81SIK \xb3 LISTS", "3");
         },
         false, 0,
         {"romlist.cfg line 1: \"M\u00dcSIK\"", "romlist.cfg line 2: \"M\u00fcSIK \u2502 LISTS\"",
          "database \"M\u00dcSIK\\MWORK\\FAREA.DAT\" -> \"./M\u00dcSIK/MWORK/FAREA.DAT\": exists",
          "list directory \"M\u00fcSIK \u2502 LISTS\" -> \"./m\u00fcsik \u2502 lists\": exists, a directory, writable",
          standardPurge, "outcome: a run would go through: exit status 0"}},
        {"control bytes and a name not found",
         [](const TestSite& s) { s.WriteConfig("BASE", "LI\x01STS\x9a", "3"); }, false, 76,
         {"romlist.cfg line 2: \"LI\u263aSTS\u00dc\"",
          "list directory \"LI\u263aSTS\u00dc\" -> \"./LI\u263aSTS\u00dc\": missing: no \"LI\u263aSTS\u00dc\" in "
          "\".\""}},
    };
    for (const Case& c : cases) {
        // Adds the row's description to each failure below, which would otherwise show just a line
        // in this shared loop.
        SCOPED_TRACE(c.what);
        TestSite site;
        MakeStandardSite(site);
        c.arrange(site);
        // After arrange, so that files it made are handed over too. Without this root would pass
        // the permission checks and the read-only rows would go through.
        if (c.unprivileged) site.GiveToUnprivileged();
        // Close before the snapshot on purpose: arranging and ageing both change times, and what
        // they change must already be in it.
        AgeTree(site);
        const TreeState before = StateOf(site);

        ProgramRun run;
        run.unprivileged = c.unprivileged;
        // A copy of the pair, not a reference: the table is const and the value may be rewritten.
        for (auto [name, value] : c.environment) {
            if (value == "<site>") value = site.Root().string();
            run.environment.emplace_back(name, value);
        }
        run.arguments = {"--check"};
        const ProgramResult check = RunIn(site, run);
        EXPECT_EQ(check.exitStatus, c.status) << check.out << check.err;
        // Warnings and foretold errors belong to the report on standard output, so even a check
        // that ends with an error status leaves standard error empty.
        EXPECT_EQ(check.err, "");
        std::string out = check.out;
        // The root differs from site to site, so it is replaced to let the table hold fixed lines.
        // The loop ends because the replacement does not contain the root.
        for (std::size_t at; (at = out.find(site.Root().string())) != std::string::npos;)
            out.replace(at, site.Root().string().size(), "<site>");
        const std::vector<std::string> lines = LinesOf(out);
        for (const std::string& line : c.lines) {
            // Compares whole lines, so "CD count: 3" is not satisfied by "CD count: 30", and the
            // two or four leading spaces count as well.
            EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << "no line\n" << line << "\nin\n" << out;
        }
        for (const std::string& text : c.absent) EXPECT_EQ(out.find(text), std::string::npos) << text << "\nin\n" << out;
        // Must stand before the real run below, which does change the site.
        EXPECT_EQ(Changes(before, StateOf(site)), "");

        // The run then ends as the check said, and where it said every list
        // would stay as it is, or that it would stop, each list has its old
        // bytes, whatever the case of its old name.
        const std::map<std::string, std::string> listsBefore = ListsOf(site);
        // Keeps the environment and the user of the check, so both see the same drives and
        // permissions; without arguments the program does the real run.
        run.arguments.clear();
        EXPECT_EQ(RunIn(site, run).exitStatus, c.status);
        // For a run that goes through and changes lists no bytes are compared here; for one that
        // stops, the old lists must all be there with their bytes.
        if (c.status != 0 ||
            std::find(lines.begin(), lines.end(), "  the run would write every list as it is now") != lines.end()) {
            EXPECT_EQ(ListsOf(site), listsBefore);
        }
    }
}

TEST(Check, IsInTheUsage) {
    TestSite site;
    ProgramRun run;
    run.arguments = {"--help"};
    const ProgramResult help = RunIn(site, run);
    EXPECT_NE(help.out.find("Usage: romlist [--check | --help | --version]"), std::string::npos) << help.out;
    // The leading line feed makes sure that the text starts a line of its own.
    EXPECT_NE(help.out.find("\n--check reads romlist.cfg"), std::string::npos) << help.out;
}

// The README's example of --check, and its name examples, come from a real
// run on a site laid out as the text says: DOS_DRIVE_C=/srv/bbs, the site in
// /srv/bbs/bbs as the copy spelt it, in small letters.
std::vector<std::string> ReadmeLines() {
    // A file that cannot be opened gives no lines; the caller asserts that there are some before
    // it compares.
    std::ifstream file(ROMLIST_README);
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) lines.push_back(line);
    return lines;
}

// The indented block that begins with `first`, without its indent.
std::string ReadmeBlock(const std::vector<std::string>& readme, const std::string& first) {
    std::string block;
    bool in = false;
    for (const std::string& line : readme) {
        // The whole line must match, indent included, so a mention of the text inside a sentence
        // does not start the block.
        if (!in && line == "    " + first) in = true;
        if (!in) continue;
        // The first line without the four spaces ends the block, an empty line too, so the example
        // must have no gap in it.
        if (!line.starts_with("    ")) break;
        // Takes off the four spaces of the indent and no more: a report line that itself starts
        // with two spaces keeps them.
        block += line.substr(4) + "\n";
    }
    // Empty if the first line was not found, which then differs from the program's output and
    // fails the comparison.
    return block;
}

TEST(Check, TheReadmeExamplesAreWhatTheProgramSays) {
    TestSite site;
    const std::string bbs = "srv/bbs/bbs/";
    // Full DOS paths: with DOS_DRIVE_C set to srv/bbs of the site, C:\BBS leads to srv/bbs/bbs,
    // whose spelling differs in case.
    site.WriteFile(bbs + "romlist.cfg", "C:\\BBS\r\nC:\\BBS\\LISTS\r\n12\r\n");
    // CD 1 has records 1 and 12, CD 2 has 2, 3 and 9, CD 3 has 4, CD 7 has 6 and 10, CD 9 has 7.
    // Records 5 and 11 are on CD 0, and record 8 is on CD 13, above the count of 12. A change here
    // changes the example in the README.
    site.WriteDatabase({1, 2, 2, 3, 0, 7, 9, 13, 2, 7, 0, 1}, bbs);
    fs::rename(site.Path(bbs + "MWORK"), site.Path(bbs + "mwork"));
    // The directory already has its new name, so the path to the file goes through mwork; the two
    // renames cannot change places as written.
    fs::rename(site.Path(bbs + "mwork/FAREA.DAT"), site.Path(bbs + "mwork/farea.dat"));
    // The old lists show one of each kind: this one has what the run would write, CD2.LST would
    // gain 9 and lose 4 and 6, CD7 and CD9 are new, and CD12.LST is gone.
    site.WriteFile(bbs + "lists/CD1.LST", "1\r\n12\r\n");
    site.WriteFile(bbs + "lists/CD2.LST", "2\r\n3\r\n4\r\n6\r\n");
    site.WriteFile(bbs + "lists/CD3.LST", "4\r\n");
    site.WriteFile(bbs + "lists/CD12.LST", "5\r\n");
    // The records are right, but the run cannot write over a read-only list of a CD that has
    // records: this is what makes the status 75.
    Chmod(site, bbs + "lists/CD3.LST", 0444);
    site.GiveToUnprivileged();

    ProgramRun run;
    // Not by RunIn, which would set the directory to the site's root; romlist.cfg lies deeper
    // here.
    run.directory = site.Path(bbs).string();
    run.unprivileged = true;
    run.environment = {{"DOS_DRIVE_C", site.Path("srv/bbs").string()}};
    run.arguments = {"--check"};
    ProgramResult check = RunRomlist(run);
    EXPECT_EQ(check.exitStatus, 75) << check.out;
    std::string out = check.out;
    // Taking the root away leaves paths such as /srv/bbs/bbs, as the README gives them.
    for (std::size_t at; (at = out.find(site.Root().string())) != std::string::npos;)
        out.replace(at, site.Root().string().size(), "");

    const std::vector<std::string> readme = ReadmeLines();
    ASSERT_FALSE(readme.empty()) << "cannot read " << ROMLIST_README;
    // The complete output must equal the block, so a changed word in the report calls for the same
    // change in the README.
    EXPECT_EQ(ReadmeBlock(readme, "romlist.cfg line 1: \"C:\\BBS\""), out);

    // "C:\BBS\LISTS finds ...": the list directory the check found.
    const std::string listsLine = "list directory \"C:\\BBS\\LISTS\" -> \"";
    const std::size_t at = out.find(listsLine);
    ASSERT_NE(at, std::string::npos) << out;
    // listsLine ends with the opening quote, so the path runs from just after it to the next
    // quote, as /srv/bbs/bbs/lists.
    const std::string found = out.substr(at + listsLine.size(), out.find('"', at + listsLine.size()) - at - listsLine.size());
    std::string text;
    // Joins the README into one line so that a sentence broken over two lines is still found. For
    // a blank line find_first_not_of gives npos, with which substr would throw; the minimum turns
    // it into the line's length and so an empty text.
    for (const std::string& line : readme) text += line.substr(std::min(line.find_first_not_of(' '), line.size())) + " ";
    EXPECT_NE(text.find("`C:\\BBS\\LISTS` finds `" + found + "`"), std::string::npos) << found;

    // "makes C:\BBS\LISTS the directory ...": the same site in the letters
    // of the name, where the check finds it.
    fs::rename(site.Path("srv/bbs/bbs"), site.Path("srv/bbs/BBS"));
    // Goes through the name BBS just given by the rename before it.
    fs::rename(site.Path("srv/bbs/BBS/lists"), site.Path("srv/bbs/BBS/LISTS"));
    // The directory set earlier has been renamed away, so the run needs the new path; the
    // environment still holds, as srv/bbs kept its name.
    run.directory = site.Path("srv/bbs/BBS").string();
    check = RunRomlist(run);
    const std::string root = site.Root().string();
    // This output still has the root in it, so the root is part of the text looked for, and the
    // position after it is where the path as the README gives it begins.
    const std::size_t exact = check.out.find(listsLine + root);
    ASSERT_NE(exact, std::string::npos) << check.out;
    const std::size_t from = exact + listsLine.size() + root.size();
    const std::string named = check.out.substr(from, check.out.find('"', from) - from);
    EXPECT_NE(text.find("makes `C:\\BBS\\LISTS` the directory `" + named + "`"), std::string::npos) << named;
}

}  // namespace
