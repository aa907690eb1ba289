// An equality test of short byte strings without a call: a held directory
// is matched against every name mapped, and a listing's entries against the
// names created and removed in it, all a few dozen bytes at most.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace same_bytes_detail {

template <typename Word>
Word WordAt(const char* at) {
    Word word;
    std::memcpy(&word, at, sizeof word);
    return word;
}

}  // namespace same_bytes_detail

// True when `a` and `b` hold the same bytes: the sizes compared first, then
// a word at a time, the last word overlapping those before.
inline bool SameBytes(std::string_view a, std::string_view b) {
    using same_bytes_detail::WordAt;
    const std::size_t size = a.size();
    if (size != b.size()) return false;
    const char* x = a.data();
    const char* y = b.data();
    if (size < 4) {
        for (std::size_t i = 0; i < size; ++i) {
            if (x[i] != y[i]) return false;
        }
        return true;
    }
    if (size < 8) {
        return ((WordAt<std::uint32_t>(x) ^ WordAt<std::uint32_t>(y)) |
                (WordAt<std::uint32_t>(x + size - 4) ^ WordAt<std::uint32_t>(y + size - 4))) == 0;
    }
    std::uint64_t differ = 0;
    for (std::size_t at = 0; at + 8 < size; at += 8) differ |= WordAt<std::uint64_t>(x + at) ^ WordAt<std::uint64_t>(y + at);
    differ |= WordAt<std::uint64_t>(x + size - 8) ^ WordAt<std::uint64_t>(y + size - 8);
    return differ == 0;
}
