// The lock another run holds on a list directory, held by a test (POSIX:
// flock on the directory, as the program takes it), so that a run started
// meanwhile waits until the test lets go.
#pragma once

#include <string>

class HeldDirectoryLock {
public:
    // Takes the lock of `directory` without waiting; Held() tells whether it
    // was got.
    explicit HeldDirectoryLock(const std::string& directory);
    ~HeldDirectoryLock() { Release(); }
    HeldDirectoryLock(const HeldDirectoryLock&) = delete;
    HeldDirectoryLock& operator=(const HeldDirectoryLock&) = delete;

    bool Held() const { return held_; }
    void Release();

private:
    int fd_ = -1;
    bool held_ = false;
};
