// A list directory's lock held by a test, with flock as the program takes it.
#include "support/held_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

HeldDirectoryLock::HeldDirectoryLock(const std::string& directory)
    : fd_(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    held_ = fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) == 0;
}

void HeldDirectoryLock::Release() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}
