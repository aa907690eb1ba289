// The program's files: handle numbers, opens and their refusals, reading,
// writing, length, truncation, and a full disk.
#include "dos/file_handles.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "dos/delete_files.h"
#include "dos/dos_names.h"
#include "host/error_numbers.h"
#include "host/files.h"
#include "host/names.h"
#include "support/scratch_dir.h"
#include "support/unprivileged.h"

namespace {

// Drive C at a scratch directory holding a directory SUB and the file
// DATA.BIN ("0123456789").
class HostFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        root.MakeDir("SUB");
        root.WriteFile("DATA.BIN", "0123456789");
        ::setenv("DOS_DRIVE_C", root.path().c_str(), 1);
    }
    void TearDown() override {
        // Handle numbers are shared by the whole process, so a file left open here would shift the
        // numbers that the next test expects to start at 1.
        CloseAllFiles();
        ::unsetenv("DOS_DRIVE_C");
    }

    ScratchDir root;
};

FileHandle Opened(std::string_view name, FileAccess access) {
    // A function that returns a value cannot use ASSERT, so a failed open is recorded and its
    // handle is still passed on to the caller.
    OpenOutcome outcome = OpenExistingFile(name, access);
    EXPECT_EQ(outcome.error, 0) << name;
    return outcome.handle;
}

// Makes a single read of at most `size` bytes from the current position. The string is cut to the
// count returned, so a short read shows up as a shorter string.
std::string ReadAll(FileHandle handle, std::size_t size) {
    std::string buffer(size, '\0');
    ReadOutcome outcome = ReadHandle(handle, buffer.data(), size);
    EXPECT_EQ(outcome.error, 0);
    buffer.resize(outcome.count);
    return buffer;
}

TEST_F(HostFilesTest, EachOpenTakesTheLowestFreeNumberFromOne) {
    EXPECT_EQ(Opened("C:\\DATA.BIN", FileAccess::Read), 1);
    EXPECT_EQ(Opened("C:\\DATA.BIN", FileAccess::Read), 2);
    OpenOutcome created = CreateOrEmptyFile("C:\\NEW.LST");
    EXPECT_EQ(created.handle, 3);
    CloseFile(2);
    EXPECT_FALSE(IsOpenHandle(2));
    EXPECT_TRUE(IsOpenHandle(3));
    // With 1 and 3 open, the gap at 2 is filled first, and only the open after that goes on to 4.
    EXPECT_EQ(Opened("C:\\DATA.BIN", FileAccess::ReadWrite), 2);
    EXPECT_EQ(Opened("C:\\DATA.BIN", FileAccess::Read), 4);
    CloseFile(1);
    CloseFile(1);   // a second close is ignored
    CloseFile(99);
    EXPECT_EQ(Opened("C:\\DATA.BIN", FileAccess::Read), 1);
    // A failed open takes no number.
    EXPECT_EQ(OpenExistingFile("C:\\MISSING", FileAccess::Read).handle, 0);
    CloseAllFiles();
    for (FileHandle h = 1; h <= 4; ++h) EXPECT_FALSE(IsOpenHandle(h));
    EXPECT_EQ(Opened("C:\\DATA.BIN", FileAccess::Read), 1);
}

TEST_F(HostFilesTest, ReadWriteLengthAndTruncate) {
    // The name is given in lower case and still opens DATA.BIN, since lookups ignore case.
    FileHandle h = Opened("C:\\data.bin", FileAccess::ReadWrite);
    EXPECT_EQ(ReadAll(h, 4), "0123");
    char at[3] = {};
    ReadOutcome positioned = ReadHandleAt(h, 7, at, 3);
    EXPECT_EQ(positioned.error, 0);
    EXPECT_EQ(std::string(at, positioned.count), "789");
    EXPECT_EQ(ReadAll(h, 2), "45");   // ReadHandleAt left the position alone
    // The position is 6 after reading "0123" and "45", so "ab" replaces "67" and moves it to 8.
    // The positioned write at 0 leaves it there, which is why the next read gives "89".
    EXPECT_EQ(WriteHandle(h, "ab", 2), 0);
    EXPECT_EQ(WriteHandleAt(h, 0, "Z", 1), 0);
    EXPECT_EQ(ReadAll(h, 100), "89");   // short only at the end
    EXPECT_EQ(ReadAll(h, 100), "");
    EXPECT_EQ(FileLength(h).length, 10);
    // Read from the host while the handle is still open, so the writes have to be in the file
    // already and not wait for the close.
    EXPECT_EQ(root.ReadFile("DATA.BIN"), "Z12345ab89");

    // Cut at the position left by a read.
    CloseFile(h);
    // Opening again puts the position back to 0. Three bytes read then make 3 the place of the
    // cut.
    h = Opened("C:\\DATA.BIN", FileAccess::ReadWrite);
    EXPECT_EQ(ReadAll(h, 3), "Z12");
    TruncateAtPosition(h);
    EXPECT_EQ(FileLength(h).length, 3);
    EXPECT_EQ(root.ReadFile("DATA.BIN"), "Z12");
    TruncateAtPosition(77);   // not open: ignored
}

TEST_F(HostFilesTest, PositionsBeyondFourGigabytes) {
    OpenOutcome big = CreateOrEmptyFile("C:\\BIG.DAT");
    ASSERT_EQ(big.error, 0);
    // More than 32 bits can hold: cut to 32 bits, this offset would become 705,032,704 and the
    // byte would land there. Just one byte is written, and the gap before it reads as zeros.
    constexpr std::int64_t Far = 5'000'000'000;
    ASSERT_EQ(WriteHandleAt(big.handle, Far, "x", 1), 0);
    EXPECT_EQ(FileLength(big.handle).length, Far + 1);
    CloseFile(big.handle);
    // A handle from CreateOrEmptyFile is for writing only, so the byte is read back through a
    // second open.
    FileHandle h = Opened("C:\\BIG.DAT", FileAccess::Read);
    char c = 0;
    ReadOutcome read = ReadHandleAt(h, Far, &c, 1);
    EXPECT_EQ(read.count, 1u);
    EXPECT_EQ(c, 'x');
}

TEST_F(HostFilesTest, CreateOrEmptyEmptiesOrCreatesUnderTheUmask) {
    root.WriteFile("OLD.LST", "old contents");
    OpenOutcome old = CreateOrEmptyFile("C:\\old.lst");   // the existing file, whatever its case
    ASSERT_EQ(old.error, 0);
    EXPECT_EQ(root.ReadFile("OLD.LST"), "");
    // A file under the spelling asked for would mean that a second one had been made beside
    // OLD.LST.
    EXPECT_FALSE(root.Exists("old.lst"));
    EXPECT_EQ(WriteHandle(old.handle, "new", 3), 0);
    EXPECT_EQ(root.ReadFile("OLD.LST"), "new");   // nothing held back

    // The umask belongs to the whole process, so it is put back right after the create and before
    // any check can leave the test.
    const mode_t saved = ::umask(027);
    OpenOutcome made = CreateOrEmptyFile("C:\\Made.Lst");
    ::umask(saved);
    ASSERT_EQ(made.error, 0);
    struct stat st;
    ASSERT_EQ(::stat(root.Path("Made.Lst").c_str(), &st), 0);
    // Mode 0666 less the umask 027 gives 0640: the group loses writing, and others lose
    // everything.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // Written only: reading it is refused.
    char c;
    EXPECT_EQ(ReadHandle(made.handle, &c, 1).error, ErrAccessDenied);
}

// A link at a list's name, put there after the purge, is refused and never
// followed: its target, outside the list directory, keeps its bytes, and a
// dangling link makes no file.
TEST_F(HostFilesTest, CreateOrEmptyRefusesALinkAndLeavesItsTarget) {
    root.MakeDir("LISTS");
    root.WriteFile("TARGET.DAT", "target bytes");
    root.WriteFile("LISTS/REAL.LST", "real");
    struct Case {
        const char* what;
        const char* link;     // in LISTS
        const char* target;   // as the link holds it
    };
    const Case cases[] = {
        {"a link to a writable file", "cd1.lst", "../TARGET.DAT"},
        {"a link by another letter case", "CD2.LST", "../TARGET.DAT"},
        {"a link to a list beside it", "cd3.lst", "REAL.LST"},
        {"a link to a link", "cd4.lst", "cd1.lst"},
        {"a dangling link", "cd5.lst", "../NEW.DAT"},
        {"a link to a directory", "cd6.lst", "../SUB"},
    };
    // All links exist before the first create, because cd4.lst leads to cd1.lst and each create
    // should meet the complete directory.
    for (const Case& c : cases) {
        ASSERT_EQ(::symlink(c.target, root.Path(std::string("LISTS/") + c.link).c_str()), 0) << c.link;
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The name asked for is built from the link's digit and is in lower case throughout.
        // CD2.LST is therefore asked for as cd2.lst, which tests the refusal when the link is
        // found by ignoring case.
        const OpenOutcome outcome = CreateOrEmptyFile(std::string("C:\\LISTS\\cd") + c.link[2] + ".lst");
        EXPECT_EQ(outcome.error, ErrAccessDenied);
        EXPECT_EQ(outcome.handle, 0);
        std::error_code error;
        // The entry has to be a link still: a create that replaced it with a plain file would
        // spare the target too, but it would have destroyed the link.
        EXPECT_TRUE(std::filesystem::is_symlink(root.Path(std::string("LISTS/") + c.link), error));
    }
    EXPECT_EQ(root.ReadFile("TARGET.DAT"), "target bytes");
    EXPECT_EQ(root.ReadFile("LISTS/REAL.LST"), "real");
    EXPECT_FALSE(root.Exists("NEW.DAT"));
    EXPECT_FALSE(IsOpenHandle(1));
}

TEST_F(HostFilesTest, DescriptorsAreClosedOnExec) {
    FileHandle h = Opened("C:\\DATA.BIN", FileAccess::Read);
    OpenOutcome created = CreateOrEmptyFile("C:\\X.LST");
    ASSERT_TRUE(IsOpenHandle(h));
    int checked = 0;
    // Each entry here is a symbolic link named after a descriptor number of this process and
    // leading to the file it has open.
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        const auto target = std::filesystem::read_symlink(entry.path(), error);
        // Keeps just the files directly in the scratch directory. Standard streams, the iterator's
        // own descriptor and a descriptor on the directory itself all have another parent.
        if (error || target.parent_path() != root.path()) continue;
        const int fd = std::atoi(entry.path().filename().c_str());
        SCOPED_TRACE(target.string());
        EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
        ++checked;
    }
    // The count matters: if the filter matched nothing, the loop would check no descriptor and the
    // test would pass.
    EXPECT_EQ(checked, 2);
    CloseFile(created.handle);
}

TEST_F(HostFilesTest, CreateEmptyFileLeavesAnExistingFileAlone) {
    // A file that is already there counts as success, and its contents stay, unlike with
    // CreateOrEmptyFile.
    EXPECT_EQ(CreateEmptyFile("C:\\DATA.BIN"), 0);
    EXPECT_EQ(root.ReadFile("DATA.BIN"), "0123456789");
    EXPECT_EQ(CreateEmptyFile("C:\\data.bin"), 0);
    EXPECT_FALSE(root.Exists("data.bin"));
    EXPECT_EQ(CreateEmptyFile("C:\\SUB\\FAREA.DAT"), 0);
    EXPECT_EQ(root.ReadFile("SUB/FAREA.DAT"), "");
    EXPECT_EQ(CreateEmptyFile("C:\\NOPE\\FAREA.DAT"), ErrPathNotFound);
    // The function returns an error number and no handle, so a number still taken could never be
    // closed by its caller.
    for (FileHandle h = 1; h <= 3; ++h) EXPECT_FALSE(IsOpenHandle(h));
}

TEST_F(HostFilesTest, OpenRefusals) {
    // Gives the pattern SUB\*.* something to match, so its refusal comes from the wildcard and not
    // from an empty directory.
    root.WriteFile("SUB/INNER", "i");
    struct Case {
        std::string name;
        FileAccess access;
        int error;
    };
    // A missing last part is "file not found", while a missing part before it, or a plain file in
    // its place, is "path not found". A directory opened as a file is "access denied", whatever
    // access is asked for.
    const Case cases[] = {
        {"C:\\MISSING.DAT", FileAccess::Read, ErrFileNotFound},
        {"C:\\MISSING.DAT", FileAccess::ReadWrite, ErrFileNotFound},   // never created
        {"C:\\NODIR\\FAREA.DAT", FileAccess::Read, ErrPathNotFound},
        {"C:\\DATA.BIN\\X", FileAccess::Read, ErrPathNotFound},
        {"C:\\SUB", FileAccess::Read, ErrAccessDenied},
        {"C:\\sub\\", FileAccess::ReadWrite, ErrAccessDenied},
        {"C:\\SUB", FileAccess::Write, ErrAccessDenied},
        {"C:\\SUB\\*.*", FileAccess::Read, ErrBadFileName},
        {"", FileAccess::Read, ErrBadFileName},
        {"Q:\\DATA.BIN", FileAccess::Read, ErrDriveNotAvailable},
    };
    ::unsetenv("DOS_DRIVE_Q");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenOutcome outcome = OpenExistingFile(c.name, c.access);
        EXPECT_EQ(outcome.error, c.error);
        EXPECT_EQ(outcome.handle, 0);
    }
    EXPECT_FALSE(root.Exists("MISSING.DAT"));
    EXPECT_EQ(CreateOrEmptyFile("C:\\SUB").error, ErrAccessDenied);
    EXPECT_EQ(CreateOrEmptyFile("C:\\NODIR\\CD1.LST").error, ErrPathNotFound);
    EXPECT_EQ(CreateOrEmptyFile("C:\\CD?.LST").error, ErrBadFileName);
    // None of the refused opens and creates may have kept a handle number.
    EXPECT_FALSE(IsOpenHandle(1));
}

TEST_F(HostFilesTest, OperationsTheHandleDoesNotAllow) {
    // Both handles are on the same file and each allows one direction, so a refusal comes from the
    // access of the handle and not from the file.
    FileHandle reading = Opened("C:\\DATA.BIN", FileAccess::Read);
    FileHandle writing = Opened("C:\\DATA.BIN", FileAccess::Write);
    char buffer[4];
    EXPECT_EQ(WriteHandle(reading, "x", 1), ErrAccessDenied);
    EXPECT_EQ(WriteHandleAt(reading, 0, "x", 1), ErrAccessDenied);
    EXPECT_EQ(ReadHandle(writing, buffer, 4).error, ErrAccessDenied);
    EXPECT_EQ(ReadHandleAt(writing, 0, buffer, 4).error, ErrAccessDenied);
    EXPECT_EQ(root.ReadFile("DATA.BIN"), "0123456789");
    CloseFile(writing);
    // A number that was open and is now closed has to answer just like numbers that never were,
    // zero and negative ones included.
    for (FileHandle h : {writing, 0, -1, 99}) {
        SCOPED_TRACE(h);
        EXPECT_EQ(ReadHandle(h, buffer, 4).error, ErrBadFileNumber);
        EXPECT_EQ(ReadHandleAt(h, 0, buffer, 4).error, ErrBadFileNumber);
        EXPECT_EQ(WriteHandle(h, "x", 1), ErrBadFileNumber);
        EXPECT_EQ(WriteHandleAt(h, 0, "x", 1), ErrBadFileNumber);
        EXPECT_EQ(FileLength(h).error, ErrBadFileNumber);
    }
}

TEST_F(HostFilesTest, PermissionRefusalsForAnUnprivilegedUser) {
    root.WriteFile("SUB/RO.DAT", "r");
    root.WriteFile("SUB/SECRET.DAT", "s");
    ::chmod(root.Path("SUB/RO.DAT").c_str(), 0444);
    ::chmod(root.Path("SUB/SECRET.DAT").c_str(), 0000);
    // The scratch directory and the two files are handed over but SUB is not. The files are thus
    // refused by their own modes, and the creates by the directory's.
    GiveToUnprivileged(root.path().c_str());
    GiveToUnprivileged(root.Path("SUB/RO.DAT").c_str());
    GiveToUnprivileged(root.Path("SUB/SECRET.DAT").c_str());
    ::chmod(root.Path("SUB").c_str(), 0555);   // root's, not writable by others
    struct Case {
        const char* what;
        std::function<int()> body;
        int error;
    };
    const Case cases[] = {
        {"write a read-only file", [] { return OpenExistingFile("C:\\SUB\\RO.DAT", FileAccess::Write).error; },
         ErrAccessDenied},
        {"read and write a read-only file",
         [] { return OpenExistingFile("C:\\SUB\\ro.dat", FileAccess::ReadWrite).error; }, ErrAccessDenied},
        {"read a read-only file", [] { return OpenExistingFile("C:\\SUB\\RO.DAT", FileAccess::Read).error; }, 0},
        {"read an unreadable file",
         [] { return OpenExistingFile("C:\\SUB\\SECRET.DAT", FileAccess::Read).error; }, ErrAccessDenied},
        {"create in a directory not writable", [] { return CreateOrEmptyFile("C:\\SUB\\NEW.LST").error; },
         ErrAccessDenied},
        {"create empty in a directory not writable", [] { return CreateEmptyFile("C:\\SUB\\NEW.DAT"); },
         ErrAccessDenied},
        {"empty a read-only file", [] { return CreateOrEmptyFile("C:\\SUB\\RO.DAT").error; }, ErrAccessDenied},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The superuser passes permission checks, so each body runs in a child as another user.
        // Its result comes back as a number, and -1 means that the child could not run that way.
        const int status = RunUnprivileged(c.body);
        ASSERT_NE(status, -1) << "cannot run as user " << UnprivilegedId;
        EXPECT_EQ(status, c.error);
    }
    // The byte is still there, so the refused CreateOrEmptyFile did not truncate the file before
    // failing.
    EXPECT_EQ(root.ReadFile("SUB/RO.DAT"), "r");
    EXPECT_FALSE(root.Exists("SUB/NEW.LST"));
    ::chmod(root.Path("SUB").c_str(), 0755);
}

// The site check's question about a list's create is answered as the create
// itself then is, for every kind of entry and directory, and asking changes
// nothing.
TEST_F(HostFilesTest, CreateRefusalIsWhatTheCreateThenMeets) {
    root.MakeDir("W");
    root.WriteFile("W/FILE.LST", "f");
    root.WriteFile("W/RO.LST", "r");
    root.WriteFile("W/PLAIN", "p");
    root.MakeDir("W/DIR.LST");
    ASSERT_EQ(::symlink("FILE.LST", root.Path("W/LINK.LST").c_str()), 0);
    ASSERT_EQ(::symlink("../NONE", root.Path("W/DANGLE.LST").c_str()), 0);
    // Opening a FIFO for writing normally waits for a reader, and there is none here, so a create
    // that used a plain open would hang.
    ASSERT_EQ(::mkfifo(root.Path("W/FIFO.LST").c_str(), 0666), 0);
    root.MakeDir("RO");
    root.WriteFile("RO/OLD.LST", "o");
    root.MakeDir("NOX");
    root.WriteFile("NOX/OLD.LST", "o");
    // The empty path is the scratch directory itself. Everything is handed over first, so the
    // modes set below are what decides each case.
    for (const char* path : {"", "W", "W/FILE.LST", "W/RO.LST", "W/PLAIN", "W/DIR.LST", "W/LINK.LST", "W/DANGLE.LST",
                             "W/FIFO.LST", "RO", "RO/OLD.LST", "NOX", "NOX/OLD.LST"}) {
        GiveToUnprivileged(root.Path(path).c_str());
    }
    ::chmod(root.Path("W/RO.LST").c_str(), 0444);
    ::chmod(root.Path("RO").c_str(), 0555);
    ::chmod(root.Path("NOX").c_str(), 0666);
    struct Case {
        const char* name;
        int error;
    };
    // RO forbids new entries, yet OLD.LST in it can be emptied, because that needs write
    // permission on the file and not on the directory. NOX has no search permission, so not even
    // its existing file can be reached.
    const Case cases[] = {
        {"C:\\W\\NEW.LST", 0},          {"C:\\W\\file.lst", 0},          {"C:\\W\\RO.LST", ErrAccessDenied},
        {"C:\\W\\DIR.LST", ErrAccessDenied}, {"C:\\W\\LINK.LST", ErrAccessDenied},
        {"C:\\W\\DANGLE.LST", ErrAccessDenied}, {"C:\\W\\FIFO.LST", ErrDriveNotAvailable},
        {"C:\\RO\\NEW.LST", ErrAccessDenied}, {"C:\\RO\\OLD.LST", 0},     {"C:\\NOX\\OLD.LST", ErrAccessDenied},
        {"C:\\NOX\\NEW.LST", ErrAccessDenied}, {"C:\\MISSING\\NEW.LST", ErrPathNotFound},
        {"C:\\W\\PLAIN\\NEW.LST", ErrPathNotFound},
    };
    // The creates that succeed really happen: W/NEW.LST stays behind and FILE.LST is emptied. A
    // name listed twice would meet the result of its first turn.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The child answers the query's number when the create then meets the
        // same and the query made nothing; 255 when they differ.
        const int status = RunUnprivileged([&] {
            HostNamesOfRun afresh;
            const HostName name = HostNameOf(ParseDosName(c.name));
            struct stat st;
            // lstat looks at the entry itself, so a dangling link counts as there; stat would
            // report it missing.
            const bool there = ::lstat(name.path.c_str(), &st) == 0;
            // The question has to come before the create, which may turn a free name into an
            // existing file and so change the answer.
            const int asked = HostCreateRefusal(name);
            if ((::lstat(name.path.c_str(), &st) == 0) != there) return 254;
            const OpenOutcome created = CreateOrEmptyFile(c.name);
            CloseAllFiles();
            return created.error == asked ? asked : 255;
        });
        ASSERT_NE(status, -1) << "cannot run as user " << UnprivilegedId;
        // The child proves that query and create agree; this compares the number they agreed on
        // with the table, so both being wrong in the same way is caught too.
        EXPECT_EQ(status, c.error);
    }
    EXPECT_EQ(root.ReadFile("W/RO.LST"), "r");
    EXPECT_FALSE(root.Exists("RO/NEW.LST"));
    ::chmod(root.Path("RO").c_str(), 0755);
    ::chmod(root.Path("NOX").c_str(), 0755);
}

// No descriptor left: a child whose descriptor limit is lowered, once it
// runs (its libraries loaded), to the lowest number still free.
TEST_F(HostFilesTest, NoFreeDescriptorIsTooManyOpenFiles) {
    root.WriteFile("SUB/OLD.LST", "old");
    struct Case {
        const char* what;
        std::function<int()> operation;
    };
    const Case cases[] = {
        {"open for reading", [] { return OpenExistingFile("C:\\DATA.BIN", FileAccess::Read).error; }},
        {"open for writing", [] { return OpenExistingFile("C:\\DATA.BIN", FileAccess::ReadWrite).error; }},
        {"create a list", [] { return CreateOrEmptyFile("C:\\SUB\\CD1.LST").error; }},
        {"empty an old list", [] { return CreateOrEmptyFile("C:\\SUB\\OLD.LST").error; }},
        {"create an empty file", [] { return CreateEmptyFile("C:\\SUB\\FAREA.DAT"); }},
        {"delete by pattern", [] { return DeleteMatchingFiles("C:\\SUB\\*.LST", true); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The hard limit is lowered as well, and an unprivileged process cannot raise it again, so
        // this is done in a child.
        const int status = RunInChild([&c] {
            HostNamesOfRun afresh;   // no directory held open from before
            // dup returns the lowest free number, which is then closed again. If 0 to 4 are in use
            // it gives 5, and a limit of 5 allows just 0 to 4, so the next open fails.
            const int lowestFree = ::dup(STDERR_FILENO);
            // Statuses 200 and 201 mark a failed preparation, so that it is not read as the error
            // number of the operation.
            if (lowestFree < 0) return 200;
            ::close(lowestFree);
            const rlimit limit{static_cast<rlim_t>(lowestFree), static_cast<rlim_t>(lowestFree)};
            if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) return 201;
            return c.operation();
        });
        EXPECT_EQ(status, ErrTooManyFiles);
    }
    // The contents show two things: the create gave up before emptying the file, and the pattern
    // delete did not remove it.
    EXPECT_EQ(root.ReadFile("SUB/OLD.LST"), "old");
    EXPECT_FALSE(root.Exists("SUB/CD1.LST"));
    EXPECT_FALSE(root.Exists("SUB/FAREA.DAT"));
}

TEST_F(HostFilesTest, FileSizeLimitIsAFullDisk) {
    // A child under a 100-byte file-size limit, with SIGXFSZ ignored as the
    // program's entry point does. It reports the results of its writes.
    const int status = RunInChild([this] {
        ::signal(SIGXFSZ, SIG_IGN);
        // The limit is set on the child alone, as it would otherwise hold for every file that the
        // test program writes.
        struct rlimit limit = {100, 100};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 200;
        OpenOutcome list = CreateOrEmptyFile("C:\\CD1.LST");
        if (list.error != 0) return 201;
        const std::string sixty(60, 'x');
        // The first 60 bytes stay under the limit and have to succeed, leaving 40 of the 100 for
        // the next write.
        if (WriteHandle(list.handle, sixty.data(), sixty.size()) != 0) return 202;
        // 40 bytes fit, the rest does not.
        const int second = WriteHandle(list.handle, sixty.data(), sixty.size());
        // The file is now exactly 100 bytes long, so not even one byte fits. This write cannot be
        // partly done like the one before, and has to fail outright.
        const int third = WriteHandle(list.handle, "y", 1);
        // Offset 100 is the first one past the limit, so the positioned write meets the same
        // refusal by its own path.
        const int positioned = WriteHandleAt(list.handle, 100, "z", 1);
        CloseFile(list.handle);
        // A child can report one number, so the three failures are first checked to be the same;
        // 203 says that they differ.
        if (third != second || positioned != second) return 203;
        return second;
    });
    EXPECT_EQ(status, ErrDiskFull);
    // 60 and 40 make 100: the part of the second write that fitted stays in the file, and neither
    // "y" nor "z" has been added.
    EXPECT_EQ(root.ReadFile("CD1.LST"), std::string(100, 'x'));
}

}  // namespace
