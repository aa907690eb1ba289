// The POSIX back end's errno table.
#include "host/posix/error_numbers.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "host/error_numbers.h"
#include "support/scratch_dir.h"

namespace {

TEST(PlatformErrorNumberTest, EveryClassOfTheTable) {
    ScratchDir dir;
    // The file is never made, but its directory exists, so the path gives no reason of its own for
    // an error.
    const std::string inExistingDir = dir.Path("FILE.DAT");
    struct Case {
        int hostErrno;
        int error;
    };
    // ENOENT is left out because its answer depends on the path; the next test has it. The last
    // row shows that even 0 gets a number, 51.
    const Case cases[] = {
        {ENOTDIR, 76}, {ELOOP, 76},   {EACCES, 75}, {EPERM, 75},        {EISDIR, 75},
        {EROFS, 70},   {EBUSY, 70},   {ETXTBSY, 70}, {EMFILE, 67},      {ENFILE, 67},
        {ENOMEM, 7},   {EIO, 57},     {ENXIO, 68},   {ENODEV, 68},      {EXDEV, 74},
        {ENAMETOOLONG, 64}, {ENOSPC, 61}, {EDQUOT, 61}, {EFBIG, 61},
        {EINVAL, 51},  {EAGAIN, 51},  {E2BIG, 51},   {0, 51},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hostErrno);
        EXPECT_EQ(PlatformErrorNumber(c.hostErrno, inExistingDir), c.error);
    }
}

TEST(PlatformErrorNumberTest, MissingNameOrMissingDirectory) {
    ScratchDir dir;
    dir.WriteFile("PLAIN", "");
    struct Case {
        std::string hostPath;
        int error;
    };
    // The same errno has to be split by looking at the directory part of the path. For "NODIR/"
    // that part is the scratch directory, which exists, so only the name counts as missing.
    const Case cases[] = {
        {dir.Path("MISSING.DAT"), ErrFileNotFound},
        {dir.Path("NODIR/MISSING.DAT"), ErrPathNotFound},
        {dir.Path("NODIR/"), ErrFileNotFound},          // the name is the directory itself
        {dir.Path("PLAIN/MISSING.DAT"), ErrPathNotFound},   // "directory" is a file
        {"MISSING.DAT", ErrFileNotFound},               // in the current directory
        {"/", ErrFileNotFound},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hostPath);
        // The errno is handed in and no file is opened, so "PLAIN/MISSING.DAT" can be asked with
        // ENOENT although a real open would give ENOTDIR.
        EXPECT_EQ(PlatformErrorNumber(ENOENT, c.hostPath), c.error);
    }
}

}  // namespace
