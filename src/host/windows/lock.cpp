// The directory lock on Windows: a named mutex of the machine, named for the
// directory's identity (its volume's serial number and its file index), so
// that every spelling of the directory meets the same one. Windows gives a
// mutex up when the process that owns it ends, however it ends; the next
// waiter then owns it. Nothing touches the directory itself, and runs on
// other machines sharing it over the network are not seen.
#include "host/lock.h"
#include "host/windows/lock.h"

#include <windows.h>

#include <cwchar>
#include <utility>

namespace {

constexpr DWORD PauseMilliseconds = 100;

// A handle of a mutex, closed when dropped.
struct MutexHandle {
    HANDLE handle = nullptr;
    MutexHandle() = default;
    explicit MutexHandle(HANDLE h) : handle(h) {}
    MutexHandle(const MutexHandle&) = delete;
    MutexHandle& operator=(const MutexHandle&) = delete;
    MutexHandle& operator=(MutexHandle&& other) noexcept {
        std::swap(handle, other.handle);
        return *this;
    }
    ~MutexHandle() {
        if (handle != nullptr) ::CloseHandle(handle);
    }
};

// The mutex owned for the life of the process, and given up when another
// directory is locked.
struct OwnedLock {
    MutexHandle mutex;
    void Drop() {
        if (mutex.handle != nullptr) ::ReleaseMutex(mutex.handle);
        mutex = MutexHandle();
    }
    ~OwnedLock() { Drop(); }
};

OwnedLock locked;

}  // namespace

std::wstring DirectoryLockName(const HostName& directory) {
    HANDLE handle = ::CreateFileW(directory.path.c_str(), FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return {};
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known = ::GetFileInformationByHandle(handle, &info) &&
                       (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    ::CloseHandle(handle);
    if (!known) return {};
    wchar_t name[64];
    std::swprintf(name, sizeof name / sizeof name[0], L"Global\\romlist-list-directory-%08lx-%08lx%08lx",
                  info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow);
    return name;
}

bool HostLockDirectory(const HostName& directory, const std::function<void()>& whileWaiting) {
    locked.Drop();
    const std::wstring name = DirectoryLockName(directory);
    if (name.empty()) return false;
    MutexHandle mutex(::CreateMutexW(nullptr, FALSE, name.c_str()));
    if (mutex.handle == nullptr) return false;
    for (;;) {
        const DWORD outcome = ::WaitForSingleObject(mutex.handle, 0);
        if (outcome == WAIT_OBJECT_0 || outcome == WAIT_ABANDONED) {
            locked.mutex = std::move(mutex);
            return true;
        }
        if (outcome != WAIT_TIMEOUT) return false;
        whileWaiting();
        ::Sleep(PauseMilliseconds);
    }
}
