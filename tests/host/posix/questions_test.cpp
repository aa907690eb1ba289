// The host layer's read-only questions on POSIX: what a name leads to, and
// whether a directory's entries may be changed.
#include "host/files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "dos/dos_names.h"
#include "host/error_numbers.h"
#include "host/names.h"
#include "support/site_fixture.h"
#include "support/unprivileged.h"

namespace {

// The drive letter is looked up through DOS_DRIVE_C, so names on C: lead into the site only once
// SetUp has run.
HostName NameOf(const std::string& dosName) { return HostNameOf(ParseDosName(dosName)); }

class HostQuestionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Made in mixed and lower case while the tests ask in upper case, so each successful
        // lookup also depends on matching without regard to case.
        site.MakeDir("Dir");
        site.WriteFile("Dir/file", "x");
        // Relative targets resolve from the site root, where the links stand; nothing is created
        // as "nowhere".
        ASSERT_EQ(::symlink("Dir", site.Path("to-dir").c_str()), 0);
        ASSERT_EQ(::symlink("nowhere", site.Path("dangling").c_str()), 0);
        ::mkfifo(site.Path("fifo").c_str(), 0644);
        ::setenv("DOS_DRIVE_C", site.Root().c_str(), 1);
    }
    // The environment belongs to the whole process and would carry over into later tests.
    void TearDown() override { ::unsetenv("DOS_DRIVE_C"); }

    TestSite site;
};

TEST_F(HostQuestionsTest, WhatANameLeadsTo) {
    struct Case {
        const char* dosName;
        int error;
        HostEntryKind kind;
    };
    // A missing last part gives ErrFileNotFound; an earlier part that is missing or no directory
    // gives ErrPathNotFound, as FILE does in DIR\FILE\BELOW.
    const Case cases[] = {
        {"C:\\DIR", 0, HostEntryKind::Directory},
        {"C:\\DIR\\FILE", 0, HostEntryKind::File},
        {"C:\\TO-DIR\\FILE", 0, HostEntryKind::File},
        {"C:\\TO-DIR", 0, HostEntryKind::Directory},   // a link is followed
        {"C:\\FIFO", 0, HostEntryKind::Other},
        {"C:\\DIR\\MISSING", ErrFileNotFound, HostEntryKind::Other},
        {"C:\\DANGLING", ErrFileNotFound, HostEntryKind::Other},
        {"C:\\MISSING\\FILE", ErrPathNotFound, HostEntryKind::Other},
        {"C:\\DIR\\FILE\\BELOW", ErrPathNotFound, HostEntryKind::Other},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dosName);
        HostEntryKind kind = HostEntryKind::Other;
        EXPECT_EQ(HostEntryKindOf(NameOf(c.dosName), &kind), c.error);
        // In the failing rows the kind is only a placeholder.
        if (c.error == 0) {
            EXPECT_EQ(kind, c.kind);
        }
    }
}

TEST_F(HostQuestionsTest, WhetherADirectoryMayBeChanged) {
    EXPECT_EQ(HostMayWriteDirectory(HostDirectoryOf(ParseDosName("C:\\DIR"))), 0);
    EXPECT_EQ(HostMayWriteDirectory(HostDirectoryOf(ParseDosName("C:\\MISSING"))), ErrPathNotFound);

    // Closed to writing: as root, for user 65534; otherwise for the owner.
    ASSERT_EQ(::chmod(site.Path("Dir").c_str(), 0555), 0);
    // DIR was already asked about while writable, so afresh must exist before the name is resolved
    // again.
    const auto ask = [] {
        HostNamesOfRun afresh;   // the directory looked at again, as a new run does
        return HostMayWriteDirectory(HostDirectoryOf(ParseDosName("C:\\DIR")));
    };
    // Mode 0555 does not hold root back, so root has to ask as another user to meet the refusal.
    EXPECT_EQ(::geteuid() == 0 ? RunUnprivileged(ask) : ask(), ErrAccessDenied);
}

}  // namespace
