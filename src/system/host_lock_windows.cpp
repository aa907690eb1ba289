// The directory lock on Windows: a named mutex of the machine, named for the
// directory's identity (its volume's serial number and its file index), so
// that every spelling of the directory meets the same one. Windows gives a
// mutex up when the process that owns it ends, however it ends; the next
// waiter then owns it. Nothing touches the directory itself, and runs on
// other machines sharing it over the network are not seen.
#include "system/host_lock.h"
#include "system/host_lock_windows.h"

#include <windows.h>

#include <cwchar>

namespace {

HANDLE locked = nullptr;   // the mutex owned, for the life of the process

constexpr DWORD PauseMilliseconds = 100;

void DropLock() {
    if (locked == nullptr) return;
    ::ReleaseMutex(locked);
    ::CloseHandle(locked);
    locked = nullptr;
}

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
    DropLock();
    const std::wstring name = DirectoryLockName(directory);
    if (name.empty()) return false;
    HANDLE mutex = ::CreateMutexW(nullptr, FALSE, name.c_str());
    if (mutex == nullptr) return false;
    for (;;) {
        const DWORD outcome = ::WaitForSingleObject(mutex, 0);
        if (outcome == WAIT_OBJECT_0 || outcome == WAIT_ABANDONED) {
            locked = mutex;
            return true;
        }
        if (outcome != WAIT_TIMEOUT) {
            ::CloseHandle(mutex);
            return false;
        }
        try {
            whileWaiting();
        } catch (...) {
            ::CloseHandle(mutex);
            throw;
        }
        ::Sleep(PauseMilliseconds);
    }
}
