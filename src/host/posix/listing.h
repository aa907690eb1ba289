// A held directory's listing (directory_cache.h): its entries in the
// directory's order, as read and then as created, and an index of them by
// name ignoring ASCII case (open addressing, linear probing, at most half
// full) over a hash that names the same ignoring ASCII case share. The
// index of a fresh read is built at its first lookup: a purge reads the
// directory, scans it and removes most of it by the places the scan gave,
// without one. A removal marks its entry gone; the gone are dropped, the
// order kept, at the next entry added once they outnumber the rest.
//
// Kept instead of a standard unordered container by the folded name, with
// each removal looked up by its name: with that the run took 1.027 and
// 1.037 times the wall time at 32,767 x 9,999 in two paired calls
// (bench/README.md, "The hand-tuned devices"). A lookup just after a system
// call waits for each load the kernel's work has pushed out of the caches,
// and here it makes two: one slot, one entry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/ascii_case.h"
#include "host/names.h"

struct ListedEntry {
    std::string name;
    HostEntryKind kind = HostEntryKind::Other;
    std::uint32_t hash = 0;   // HashOf(name), once the entry is indexed
    bool gone = false;
};

class Listing {
public:
    Listing();

    // Holds the entries `read` gives and no others: read(add) calls
    // add(name, kind) for each, in the directory's order, each name once.
    // Returns what `read` returns.
    template <typename Read>
    bool Refill(Read read) {
        entries_.clear();
        const bool done = read([this](std::string_view name, HostEntryKind kind) {
            entries_.push_back(ListedEntry{std::string(name), kind});
        });
        live_ = entries_.size();
        indexed_ = false;
        return done;
    }
    // The entry spelled exactly `name` becomes of `kind`; one is appended
    // when there is none.
    void Set(std::string_view name, HostEntryKind kind);
    // Removes the entry spelled exactly `name`; false when there is none.
    bool Remove(std::string_view name);
    // The same, for an entry this listing gave at `place` (PlaceOf): taken
    // there without a lookup while it still is there.
    bool Remove(std::string_view name, std::uint32_t place);
    // Where an entry the listing gave lies, for Remove; never 0.
    std::uint32_t PlaceOf(const ListedEntry& entry) const {
        return static_cast<std::uint32_t>(&entry - entries_.data()) + 1;
    }
    // The entry spelled exactly `name`; null when there is none.
    const ListedEntry* Find(std::string_view name) const;

    // visit(entry) for each entry that is `name` ignoring ASCII case, in
    // the directory's order: entries of one folded name share a hash, so
    // along its probe sequence they lie in the order they were added.
    template <typename Visit>
    void ForEachNamed(std::string_view name, Visit visit) const {
        const std::uint32_t hash = HashOf(name);
        MakeIndex();
        for (std::size_t slot = HomeOf(hash); slots_[slot] != Empty; slot = NextOf(slot)) {
            const ListedEntry& entry = entries_[slots_[slot] - 1];
            if (!entry.gone && entry.hash == hash && SameIgnoringAsciiCase(entry.name, name)) visit(entry);
        }
    }
    // visit(entry) for each entry whose name begins with `prefix` ignoring
    // ASCII case, in the directory's order.
    template <typename Visit>
    void ForEachStartingWith(std::string_view prefix, Visit visit) const {
        ForEach([&](const ListedEntry& entry) {
            if (StartsIgnoringAsciiCase(entry.name, prefix)) visit(entry);
        });
    }
    // visit(entry) for each entry whose name begins with `prefix` and ends
    // with `suffix`, the two not overlapping, ignoring ASCII case, in the
    // directory's order.
    template <typename Visit>
    void ForEachFramed(std::string_view prefix, std::string_view suffix, Visit visit) const {
        ForEach([&](const ListedEntry& entry) {
            if (FramedIgnoringAsciiCase(entry.name, prefix, suffix)) visit(entry);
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

    // FNV-1a over the name folded by ASCII case.
    static std::uint32_t HashOf(std::string_view name) {
        std::uint32_t hash = 2166136261u;
        for (const char c : name) hash = (hash ^ static_cast<unsigned char>(FoldAscii(c))) * 16777619u;
        return hash;
    }
    // The fewest slots that keep `count` entries at most half of them.
    static std::size_t SlotsFor(std::size_t count);
    std::size_t HomeOf(std::uint32_t hash) const { return hash & (slots_.size() - 1); }
    std::size_t NextOf(std::size_t slot) const { return (slot + 1) & (slots_.size() - 1); }

    // The slot of the entry spelled exactly `name`, else the empty slot its
    // probe sequence ends at.
    std::size_t SlotOf(std::string_view name, std::uint32_t hash) const;
    void MarkGone(ListedEntry& entry) {
        entry.gone = true;
        --live_;
    }
    // Indexes the entries not gone in `slotCount` slots, hashing those of a
    // fresh read first.
    void Index(std::size_t slotCount) const;
    // The index of a fresh read, built when it is first needed.
    void MakeIndex() const {
        if (!indexed_) Index(SlotsFor(entries_.size()));
    }

    // Entries' hashes are an index's: a lookup of a const listing may build it.
    mutable std::vector<ListedEntry> entries_;
    mutable std::vector<std::uint32_t> slots_;   // a power of two of them
    mutable bool indexed_ = true;
    std::size_t live_ = 0;                       // the entries not gone
};
