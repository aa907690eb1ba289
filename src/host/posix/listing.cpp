// The flat listing table: exact finds, creates and removals by probing the
// index, and the index built again when it would pass half full or the gone
// entries outnumber the rest.
#include "host/posix/listing.h"

#include <algorithm>
#include <bit>

#include "host/byte_words.h"

namespace {

// Enough for a small directory; a power of two.
constexpr std::size_t MinSlots = 16;

}  // namespace

Listing::Listing() : slots_(MinSlots), shift_(32 - std::countr_zero(MinSlots)) {}

void Listing::Set(std::string_view name, HostEntryKind kind) {
    const std::uint32_t hash = FoldedHash(name);
    std::size_t slot = SlotOf(name, hash);
    if (slots_[slot] != Empty) {
        entries_[slots_[slot] - 1].kind = kind;
        return;
    }
    // Gone entries are dropped here rather than at each removal: a run of
    // removals is followed by as many creates. Without a rebuild the empty
    // slot the search ended at is the one the name goes to.
    if (entries_.size() - live_ > live_) {
        Rebuild(std::max(slots_.size(), SlotsFor(live_ + 1)));
        slot = FreeSlotOf(hash);
    } else if ((entries_.size() + 1) * 2 > slots_.size()) {
        Rebuild(SlotsFor(entries_.size() + 1));
        slot = FreeSlotOf(hash);
    }
    Push(name, kind, hash);
    ++live_;
    slots_[slot] = static_cast<std::uint32_t>(entries_.size());
}

bool Listing::Remove(std::string_view name) {
    const std::size_t slot = SlotOf(name, FoldedHash(name));
    if (slots_[slot] == Empty) return false;
    MarkGone(entries_[slots_[slot] - 1]);
    return true;
}

const ListedEntry* Listing::Find(std::string_view name) const {
    const std::size_t slot = SlotOf(name, FoldedHash(name));
    return slots_[slot] != Empty ? &entries_[slots_[slot] - 1] : nullptr;
}

std::size_t Listing::SlotsFor(std::size_t count) { return std::max(MinSlots, std::bit_ceil(count * 2)); }

std::size_t Listing::SlotOf(std::string_view name, std::uint32_t hash) const {
    MakeIndex();
    std::size_t slot = HomeOf(hash);
    for (; slots_[slot] != Empty; slot = NextOf(slot)) {
        const ListedEntry& entry = entries_[slots_[slot] - 1];
        if (!entry.gone && entry.hash == hash && SameBytes(entry.name, name)) break;
    }
    return slot;
}

std::size_t Listing::FreeSlotOf(std::uint32_t hash) const {
    std::size_t slot = HomeOf(hash);
    while (slots_[slot] != Empty) slot = NextOf(slot);
    return slot;
}

void Listing::Push(std::string_view name, HostEntryKind kind, std::uint32_t hash) {
    // Made in place: the name copied once into new storage, not assigned over.
    entries_.emplace_back(name, kind, hash, Head(name));
}

void Listing::Rebuild(std::size_t slotCount) {
    std::erase_if(entries_, [](const ListedEntry& entry) { return entry.gone; });
    Index(slotCount);
}

void Listing::Index(std::size_t slotCount) const {
    slots_.assign(slotCount, Empty);
    shift_ = 32 - std::countr_zero(slotCount);
    // Until the first index every entry is of the read, and none is hashed;
    // those added later are hashed as they come.
    const bool hashed = indexed_;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const ListedEntry& entry = entries_[i];
        if (entry.gone) continue;
        if (!hashed) entry.hash = FoldedHash(entry.name);
        slots_[FreeSlotOf(entry.hash)] = static_cast<std::uint32_t>(i + 1);
    }
    indexed_ = true;
}
