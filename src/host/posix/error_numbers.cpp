// The POSIX back end's one table that sorts an errno into error numbers.
#include "host/posix/error_numbers.h"

#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "host/error_numbers.h"

namespace {

// True when the directory that would hold hostPath exists.
bool ParentDirectoryExists(std::string_view hostPath) {
    while (hostPath.size() > 1 && hostPath.back() == '/') hostPath.remove_suffix(1);
    // With trailing slashes cut, the last slash ends the parent: "/tmp/a/" became "/tmp/a", whose
    // slash at 4 gives "/tmp".
    const std::size_t slash = hostPath.rfind('/');
    std::string parent;
    if (slash == std::string_view::npos) {
        // A bare name lies in the working directory; an empty hostPath, as reads and writes pass,
        // ends here too.
        parent = ".";
    } else if (slash == 0) {
        // The cut below would leave an empty path, which stat refuses with ENOENT.
        parent = "/";
    } else {
        parent = std::string(hostPath.substr(0, slash));
    }
    struct stat st;
    // A link to a directory counts, as stat follows it; any stat failure counts as no parent.
    return ::stat(parent.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

int PlatformErrorNumber(int hostErrno, std::string_view hostPath) {
    switch (hostErrno) {
        case ENOENT: return ParentDirectoryExists(hostPath) ? ErrFileNotFound : ErrPathNotFound;
        case ENOTDIR:
        case ELOOP: return ErrPathNotFound;
        case EACCES:
        case EPERM:
        case EISDIR: return ErrAccessDenied;
        case EROFS:
        case EBUSY:
        case ETXTBSY: return ErrWriteProtected;
        case EMFILE:
        case ENFILE: return ErrTooManyFiles;
        case ENOMEM: return ErrNoMemory;
        case EIO: return ErrDeviceFailure;
        // Also a FIFO opened for writing with no reader; HostCreateRefusal passes ENXIO itself to
        // predict that same answer.
        case ENXIO:
        case ENODEV: return ErrDriveNotAvailable;
        case EXDEV: return ErrNotSameDevice;
        case ENAMETOOLONG: return ErrBadFileName;
        case ENOSPC:
        case EDQUOT:
        case EFBIG: return ErrDiskFull;
        default: return ErrUnexpected;
    }
}
