// Short byte strings compared a word at a time, the last word overlapping
// those before: names are compared with held directories, listing entries
// and patterns by the thousand, and a byte at a time costs more than the
// rest of such a compare. The same on every host.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

template <typename Word>
Word WordAt(const char* at) {
    Word word;
    std::memcpy(&word, at, sizeof word);
    return word;
}

// True when fold gives the same for the `size` bytes at `a` and at `b`,
// taken eight, four or one at a time; fold(word) is applied to each.
template <typename Fold>
bool SameWordsBy(const char* a, const char* b, std::size_t size, Fold fold) {
    if (size >= 8) {
        for (std::size_t at = 0; at + 8 < size; at += 8) {
            if (fold(WordAt<std::uint64_t>(a + at)) != fold(WordAt<std::uint64_t>(b + at))) return false;
        }
        return fold(WordAt<std::uint64_t>(a + size - 8)) == fold(WordAt<std::uint64_t>(b + size - 8));
    }
    if (size >= 4) {
        return fold(WordAt<std::uint32_t>(a)) == fold(WordAt<std::uint32_t>(b)) &&
               fold(WordAt<std::uint32_t>(a + size - 4)) == fold(WordAt<std::uint32_t>(b + size - 4));
    }
    for (std::size_t i = 0; i < size; ++i) {
        if (fold(WordAt<std::uint8_t>(a + i)) != fold(WordAt<std::uint8_t>(b + i))) return false;
    }
    return true;
}

// True when `a` and `b` hold the same bytes.
inline bool SameBytes(std::string_view a, std::string_view b) {
    return a.size() == b.size() && SameWordsBy(a.data(), b.data(), a.size(), [](auto word) { return word; });
}

// `to` holds the bytes of `first` and then those of `second`, in the storage
// it has when that is large enough: names kept from one to the next are
// written so, where assign's general case (overlap, growth) costs more than
// the copy. Neither may lie in `to`.
inline void AssignBytes(std::string& to, std::string_view first, std::string_view second = {}) {
    to.resize(first.size() + second.size());
    if (!first.empty()) std::memcpy(to.data(), first.data(), first.size());
    if (!second.empty()) std::memcpy(to.data() + first.size(), second.data(), second.size());
}
