// Error numbers in words, and the one table that sorts an errno into them.
#include "system/error_numbers.h"

#include <sys/stat.h>

#include <cerrno>
#include <string>

// The views refer to string literals and stay valid for the whole run. 72 and 241 have words here
// but no enumerator; 0 and unlisted numbers give "error".
std::string_view ErrorWords(int errorNumber) {
    switch (errorNumber) {
        case 5: return "service lacks what it needs";
        case 6: return "arithmetic overflow";
        case 7: return "not enough memory";
        case 15: return "string too long";
        case 51: return "unexpected failure";
        case 52: return "bad file number";
        case 53: return "file not found";
        case 57: return "device failure";
        case 61: return "disk full";
        case 62: return "input past end";
        case 64: return "bad file name";
        case 67: return "too many files";
        case 68: return "drive not available";
        case 70: return "write-protected or in use";
        case 72: return "media failure";
        case 74: return "not the same device";
        case 75: return "access denied";
        case 76: return "path not found";
        case 241: return "invalid memory or environment";
        default: return "error";
    }
}

namespace {

// True when the directory that would hold hostPath exists.
bool ParentDirectoryExists(std::string_view hostPath) {
    while (hostPath.size() > 1 && hostPath.back() == '/') hostPath.remove_suffix(1);
    // With trailing slashes stripped, "lists/old/" splits before "old" and yields "lists";
    // otherwise the path would be tested against itself.
    const std::size_t slash = hostPath.rfind('/');
    std::string parent;
    if (slash == std::string_view::npos) {
        parent = ".";
    } else if (slash == 0) {
        // For "/x" the text before the slash is empty, which stat would reject, so the root is
        // named outright.
        parent = "/";
    } else {
        parent = std::string(hostPath.substr(0, slash));
    }
    struct stat st;
    // stat follows symbolic links, so a link to a directory counts. Any stat failure, even a
    // permission one, counts as no directory.
    return ::stat(parent.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

int PlatformErrorNumber(int hostErrno, std::string_view hostPath) {
    switch (hostErrno) {
        // The one case that reads hostPath and asks the host again: a missing "/a/b" turns
        // "/a/b/c" into 76, an existing one into 53.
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
        case ENXIO:
        case ENODEV: return ErrDriveNotAvailable;
        case EXDEV: return ErrNotSameDevice;
        case ENAMETOOLONG: return ErrBadFileName;
        case ENOSPC:
        case EDQUOT:
        // EFBIG gets here as an errno because InstallSignalHandlers ignores SIGXFSZ, whose default
        // action ends the process.
        case EFBIG: return ErrDiskFull;
        // An errno of 0 lands here too and becomes 51, so call this only after a failure.
        default: return ErrUnexpected;
    }
}
