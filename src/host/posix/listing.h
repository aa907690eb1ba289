// A held directory's listing (directory_cache.h) as a flat table: its
// entries in the directory's order, as read and then as created, and an
// index of them by name ignoring ASCII case (open addressing, linear
// probing, at most half full) over a hash that names the same ignoring
// ASCII case share, taken as they are read: no folded copy of a name is
// made. The index of a fresh read is built at its first use: a purge reads
// the directory, scans it in order and removes most of it without one.
// A removal marks its entry gone; the gone are dropped, the order kept, at
// the next entry added once they outnumber the entries still there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "host/ascii_case.h"
#include "host/byte_words.h"
#include "host/names.h"

struct ListedEntry {
    ListedEntry(std::string_view name, HostEntryKind kind, std::uint32_t hash, std::uint64_t head)
        : name(name), kind(kind), hash(hash), head(head) {}

    std::string name;
    HostEntryKind kind = HostEntryKind::Other;
    // FoldedHash of the name, taken when the entry is indexed: most of a
    // read the purge removes is never looked up.
    mutable std::uint32_t hash = 0;
    // Its first eight bytes (fewer: then zeros) folded by ASCII case; all
    // zeros once it is gone, which no prefix without a NUL begins with.
    std::uint64_t head = 0;
    bool gone = false;
};

class Listing {
public:
    Listing();

    // Holds the entries `read` gives and no others: read(add) calls
    // add(name, kind) for each, in the directory's order, each name once.
    // They are indexed at the first lookup. Returns what `read` returns.
    template <typename Read>
    bool Refill(Read read) {
        entries_.clear();
        const bool done = read([this](std::string_view name, HostEntryKind kind) { Push(name, kind, 0); });
        live_ = entries_.size();
        indexed_ = false;
        return done;
    }
    // Room for `count` entries, so that a first read of a large directory
    // does not move the table at each doubling.
    void Reserve(std::size_t count) { entries_.reserve(count); }
    // The entry spelled exactly `name` becomes of `kind`; one is appended
    // when there is none.
    void Set(std::string_view name, HostEntryKind kind);
    // Removes the entry spelled exactly `name`; false when there is none.
    bool Remove(std::string_view name);
    // The same, for an entry this listing gave at `place` (PlaceOf): found
    // there without a lookup while it still is there.
    bool Remove(std::string_view name, std::uint32_t place) {
        if (place == 0 || place > entries_.size()) return Remove(name);
        ListedEntry& entry = entries_[place - 1];
        if (entry.gone || !SameBytes(entry.name, name)) return Remove(name);
        MarkGone(entry);
        return true;
    }
    // Where an entry the listing gave lies, for Remove; never 0.
    std::uint32_t PlaceOf(const ListedEntry& entry) const {
        return static_cast<std::uint32_t>(&entry - entries_.data()) + 1;
    }
    // Where the entry at `place` lies, for the processor to fetch it ahead
    // (as SlotAddressOf), so that its removal after the system calls of a
    // deletion does not wait for memory; null when there is none there.
    const ListedEntry* EntryAt(std::uint32_t place) const {
        return place != 0 && place <= entries_.size() ? &entries_[place - 1] : nullptr;
    }
    // The entry spelled exactly `name`; null when there is none.
    const ListedEntry* Find(std::string_view name) const;

    // The hash a lookup of `name` takes, the same whatever the listing holds.
    static std::uint32_t HashOf(std::string_view name) { return FoldedHash(name); }
    // Where the index slot a lookup of a name of this hash starts at lies,
    // for the processor to fetch it ahead (__builtin_prefetch, written where
    // the fetch is made: a function that only fetches is taken for one that
    // does nothing and dropped). A lookup made just after a system call
    // would otherwise wait for memory: the kernel's work has pushed the index
    // out of the caches.
    const void* SlotAddressOf(std::uint32_t hash) const { return slots_.data() + HomeOf(hash); }

    // visit(entry) for each entry that is `name` ignoring ASCII case, in
    // the directory's order: entries of one folded name share a hash, so
    // along its probe sequence they lie in the order they were added.
    template <typename Visit>
    void ForEachNamed(std::string_view name, Visit visit) const {
        ForEachNamed(name, FoldedHash(name), visit);
    }
    // The same, with the name's hash (HashOf) already taken.
    template <typename Visit>
    void ForEachNamed(std::string_view name, std::uint32_t hash, Visit visit) const {
        MakeIndex();
        for (std::size_t slot = HomeOf(hash); slots_[slot] != Empty; slot = NextOf(slot)) {
            const ListedEntry& entry = entries_[slots_[slot] - 1];
            if (!entry.gone && entry.hash == hash && SameIgnoringAsciiCase(entry.name, name)) visit(entry);
        }
    }
    // visit(entry) for each entry whose name begins with `prefix` ignoring
    // ASCII case, in the directory's order: a prefix of up to eight bytes is
    // compared with as many bytes of each entry's head at once.
    template <typename Visit>
    void ForEachStartingWith(std::string_view prefix, Visit visit) const {
        if (prefix.size() > 8) {
            ForEach([&](const ListedEntry& entry) {
                if (StartsIgnoringAsciiCase(entry.name, prefix)) visit(entry);
            });
            return;
        }
        static constexpr char AllBits[8] = {'\xFF', '\xFF', '\xFF', '\xFF', '\xFF', '\xFF', '\xFF', '\xFF'};
        const std::uint64_t mask = Head({AllBits, prefix.size()});   // no letters: kept as they are
        const std::uint64_t folded = Head(prefix);
        if (prefix.empty() || prefix.find('\0') != std::string_view::npos) {
            ForEach([&](const ListedEntry& entry) {
                if (entry.name.size() >= prefix.size() && (entry.head & mask) == folded) visit(entry);
            });
            return;
        }
        // The head alone tells: past a shorter name's end, and all through a
        // gone entry's, it holds zeros, which such a prefix does not.
        for (const ListedEntry& entry : entries_) {
            if ((entry.head & mask) == folded) visit(entry);
        }
    }
    // visit(entry) for each entry whose name begins with `prefix` and ends
    // with `suffix`, the two not overlapping, ignoring ASCII case, in the
    // directory's order: a suffix of up to eight bytes is folded once here
    // and compared with the last eight bytes of each name at once.
    template <typename Visit>
    void ForEachFramed(std::string_view prefix, std::string_view suffix, Visit visit) const {
        const std::size_t least = prefix.size() + suffix.size();
        const EndWord end(suffix);
        ForEachStartingWith(prefix, [&](const ListedEntry& entry) {
            if (entry.name.size() >= least && end.Ends(entry.name)) visit(entry);
        });
    }
    // visit(entry) for each entry, in the directory's order.
    template <typename Visit>
    void ForEach(Visit visit) const {
        for (const ListedEntry& entry : entries_) {
            if (!entry.gone) visit(entry);
        }
    }

private:
    static constexpr std::uint32_t Empty = 0;   // a slot holds an entry's index + 1

    // A hash of the bytes, eight at a time, that is the same for names the
    // same ignoring ASCII case: each byte is hashed with its 20h bit set,
    // which makes A-Z a-z (and joins a few other pairs, such as "@" and
    // "`", which the compare of the names tells apart).
    static std::uint32_t FoldedHash(std::string_view name) {
        constexpr std::uint64_t Mix = 0x9E3779B97F4A7C15u;
        constexpr std::uint64_t CaseBits = 0x2020202020202020u;
        const char* at = name.data();
        std::size_t left = name.size();
        std::uint64_t hash = (left + 1) * Mix;
        for (; left > 8; at += 8, left -= 8) hash = (hash ^ (Load(at, 8) | CaseBits)) * Mix;
        // The last eight bytes, overlapping those before; or all of a short name.
        const std::uint64_t last = name.size() >= 8 ? Load(name.data() + name.size() - 8, 8) : Load(at, left);
        hash = (hash ^ (last | CaseBits)) * Mix;
        return static_cast<std::uint32_t>(hash ^ (hash >> 32));
    }
    // `count` bytes (at most eight) as one word; for fewer than eight, every
    // byte of them somewhere in it.
    static std::uint64_t Load(const char* at, std::size_t count) {
        if (count == 8) return WordAt<std::uint64_t>(at);
        if (count >= 4) {
            return WordAt<std::uint32_t>(at) | (std::uint64_t{WordAt<std::uint32_t>(at + count - 4)} << 32);
        }
        if (count == 0) return 0;
        return Byte(at[0]) | (Byte(at[count / 2]) << 8) | (Byte(at[count - 1]) << 16);
    }
    static std::uint64_t Byte(char c) { return static_cast<unsigned char>(c); }
    // The first eight bytes of `text` as they lie, folded by ASCII case;
    // fewer, and the rest are zeros.
    static std::uint64_t Head(std::string_view text) {
        std::uint64_t word = 0;
        if (text.size() >= 8) {
            std::memcpy(&word, text.data(), 8);
        } else if (!text.empty()) {
            std::memcpy(&word, text.data(), text.size());
        }
        return FoldedAsciiWord(word);
    }
    // A suffix as the last bytes of an eight-byte word, folded by ASCII
    // case, and the mask of those bytes: a name of eight bytes or more ends
    // with it when its own last eight bytes, folded, agree under the mask.
    // Shorter names and longer suffixes are compared as they are.
    class EndWord {
    public:
        explicit EndWord(std::string_view suffix) : suffix_(suffix) {
            if (suffix.size() > 8) return;
            char bytes[8] = {};
            char mask[8] = {};
            for (std::size_t i = 0, at = 8 - suffix.size(); i < suffix.size(); ++i, ++at) {
                bytes[at] = suffix[i];
                mask[at] = '\xFF';
            }
            word_ = FoldedAsciiWord(WordAt<std::uint64_t>(bytes));
            mask_ = WordAt<std::uint64_t>(mask);
            byWord_ = true;
        }
        bool Ends(std::string_view name) const {
            if (!byWord_ || name.size() < 8) return EndsIgnoringAsciiCase(name, suffix_);
            return (FoldedAsciiWord(WordAt<std::uint64_t>(name.data() + name.size() - 8)) & mask_) == word_;
        }

    private:
        std::string_view suffix_;
        bool byWord_ = false;
        std::uint64_t word_ = 0;
        std::uint64_t mask_ = 0;
    };
    // The fewest slots that keep `count` entries at most half of them.
    static std::size_t SlotsFor(std::size_t count);
    // The hash's top bits after a multiply by 2^32 / phi: every bit of the
    // hash reaches them.
    std::size_t HomeOf(std::uint32_t hash) const { return (hash * 2654435769u) >> shift_; }
    std::size_t NextOf(std::size_t slot) const { return (slot + 1) & (slots_.size() - 1); }

    // The slot of the entry spelled exactly `name` with this hash, else the
    // empty slot its probe sequence ends at.
    std::size_t SlotOf(std::string_view name, std::uint32_t hash) const;
    // The first empty slot of this hash's probe sequence.
    std::size_t FreeSlotOf(std::uint32_t hash) const;
    // Marks the entry gone, to be dropped at the next rebuild.
    void MarkGone(ListedEntry& entry) {
        entry.gone = true;
        entry.head = 0;
        --live_;
    }
    // Appends an entry to the order, not yet to the index.
    void Push(std::string_view name, HostEntryKind kind, std::uint32_t hash);
    // Drops the gone entries and indexes the rest in `slotCount` slots.
    void Rebuild(std::size_t slotCount);
    // Indexes the entries not gone in `slotCount` slots, hashing those of a
    // fresh read first.
    void Index(std::size_t slotCount) const;
    // The index of a fresh read, built when it is first needed, with room
    // for as many entries as were read: the directory's own creates mostly
    // follow its removals, and a smaller index would grow again.
    void MakeIndex() const {
        if (!indexed_) Index(SlotsFor(entries_.size()));
    }

    std::vector<ListedEntry> entries_;
    // The index: only a lookup's cost, so a lookup of a const listing may
    // build it.
    mutable std::vector<std::uint32_t> slots_;   // a power of two of them
    mutable int shift_ = 0;                      // 32 - log2 of their count
    mutable bool indexed_ = true;
    std::size_t live_ = 0;                       // the entries not gone
};
