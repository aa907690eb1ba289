// A small program for the console tests: holds the lock of a list directory
// as another run would, while a flag file exists.
//   lock_holder DIR FLAG    DIR a DOS name; prints "held" once it holds it
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "dos/dos_names.h"
#include "host/lock.h"
#include "host/names.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: lock_holder DIR FLAG\n");
        return 2;
    }
    const HostName directory = HostDirectoryOf(ParseDosName(argv[1]));
    if (directory.error != 0 || !HostLockDirectory(directory, [] {})) {
        std::fprintf(stderr, "lock_holder: cannot lock %s\n", argv[1]);
        return 1;
    }
    std::printf("held\n");
    std::fflush(stdout);
    std::error_code error;
    while (std::filesystem::exists(argv[2], error)) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return 0;
}
