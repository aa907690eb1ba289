// The directory lock on POSIX: flock on a descriptor of the directory itself,
// opened for the lock alone and kept open until the process ends.
#include "host/lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <time.h>

#include <cerrno>

#include "host/files.h"
#include "host/posix/directory_cache.h"

namespace {

HostFile locked;   // the locked directory

constexpr long PauseNanoseconds = 100'000'000;

// A descriptor of its own: a lock on one the names back end holds would go
// when that one is closed.
int OpenDirectory(const HostName& directory) {
    const int held = HeldDescriptor(directory.directory);
    int fd;
    do {
        fd = held >= 0 ? ::openat(held, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                       : ::open(directory.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

}  // namespace

bool HostLockDirectory(const HostName& directory, const std::function<void()>& whileWaiting) {
    locked.Close();
    HostFile opened(OpenDirectory(directory));
    if (!opened.IsOpen()) return false;
    const int fd = static_cast<int>(opened.Native());
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            locked = std::move(opened);
            return true;
        }
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) return false;   // ENOLCK, EOPNOTSUPP, EBADF: no such locks here
        whileWaiting();
        const timespec pause{0, PauseNanoseconds};
        ::nanosleep(&pause, nullptr);   // a signal cuts it short
    }
}
