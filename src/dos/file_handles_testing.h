// Test hooks of the handle table: a read fault and a write fault just above
// the host back ends, so that both platforms meet them the same way. Not for
// the program itself.
#pragma once

#include <cstddef>
#include <cstdint>

// After `goodReads` more reads (ReadHandle or ReadHandleAt) every read comes
// back with no bytes, as at the end of the file, until the fault is turned
// off with -1.
void SetReadEndFault(int goodReads);

// From now on the files of all handles take at most `bytes` more bytes
// through WriteHandle, and a write that does not fit in whole stores
// nothing and is 61, as a disk that refuses a write it cannot hold whole;
// so is a write of more than `largest` bytes, as a file system that refuses
// a large write while smaller ones still fit. -1 turns the fault off.
void SetWriteRoomFault(std::int64_t bytes, std::size_t largest = SIZE_MAX);

// Called before every read of a handle (ReadHandle or ReadHandleAt) while
// set, so that a test may look at the files while they are open; nullptr
// turns it off.
void SetReadHook(void (*hook)());
