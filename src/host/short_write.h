// The short-write rule every back end writes by: a write that stores fewer
// bytes than asked gets one more attempt at the rest, and when that stops
// short too the disk is full (61), as it is when the host reports a full
// disk, a quota or a file-size limit (each back end's error table).
#pragma once

#include <cstddef>

#include "host/error_numbers.h"
#include "host/files.h"

// Writes every byte through `put(bytes, count, done)`, one host write of
// `count` bytes at `done` bytes into the data: what it stored, or the
// host's failure as an error number.
template <typename Put>
int WriteEveryByte(const void* data, std::size_t size, Put put) {
    const char* bytes = static_cast<const char*>(data);
    std::size_t done = 0;
    int shortWrites = 0;
    while (done < size) {
        const HostTransfer step = put(bytes + done, size - done, done);
        if (step.error != ErrNone) return step.error;
        done += step.count;
        if (done < size && ++shortWrites > 1) return ErrDiskFull;
    }
    return ErrNone;
}
