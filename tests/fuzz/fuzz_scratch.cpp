// The scratch directory of a fuzz target.
#include "fuzz_scratch.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace {

std::string scratch;

void RemoveScratch() {
    // The error_code overload reports failure without throwing; an exception leaving an exit
    // handler would terminate the process.
    std::error_code ignored;
    std::filesystem::remove_all(scratch, ignored);
}

}  // namespace

const std::string& EnterScratchDirectory() {
    if (!scratch.empty()) return scratch;
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/romlist-fuzz-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr || ::chdir(pattern.c_str()) != 0) {
        std::perror("romlist fuzz: scratch directory");
        std::abort();
    }
    // Links are resolved because InsideSite compares canonical paths with this prefix. A non-empty
    // value also marks the directory as made and entered.
    scratch = std::filesystem::canonical(pattern).string();
    std::atexit(RemoveScratch);
    return scratch;
}
