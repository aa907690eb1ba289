// The listing's table: exact finds, creates and removals by probing the
// index, and the index built again when it would pass half full or the gone
// entries outnumber the rest.
#include "host/posix/listing.h"

#include <algorithm>
#include <bit>

namespace {

// Enough for a small directory; a power of two.
constexpr std::size_t MinSlots = 16;

}  // namespace

Listing::Listing() : slots_(MinSlots) {}

std::size_t Listing::SlotsFor(std::size_t count) { return std::max(MinSlots, std::bit_ceil(count * 2)); }

std::size_t Listing::SlotOf(std::string_view name, std::uint32_t hash) const {
    MakeIndex();
    std::size_t slot = HomeOf(hash);
    for (; slots_[slot] != Empty; slot = NextOf(slot)) {
        const ListedEntry& entry = entries_[slots_[slot] - 1];
        if (!entry.gone && entry.hash == hash && entry.name == name) break;
    }
    return slot;
}

void Listing::Set(std::string_view name, HostEntryKind kind) {
    const std::uint32_t hash = HashOf(name);
    if (const std::size_t slot = SlotOf(name, hash); slots_[slot] != Empty) {
        entries_[slots_[slot] - 1].kind = kind;
        return;
    }
    // Gone entries are dropped here rather than at each removal: a run of
    // removals is followed by as many creates.
    const bool dropGone = entries_.size() - live_ > live_;
    if (dropGone) std::erase_if(entries_, [](const ListedEntry& entry) { return entry.gone; });
    entries_.push_back(ListedEntry{std::string(name), kind, hash});
    ++live_;
    if (dropGone || entries_.size() * 2 > slots_.size()) {
        Index(std::max(slots_.size(), SlotsFor(entries_.size())));
        return;
    }
    std::size_t slot = HomeOf(hash);
    while (slots_[slot] != Empty) slot = NextOf(slot);
    slots_[slot] = static_cast<std::uint32_t>(entries_.size());
}

bool Listing::Remove(std::string_view name) {
    const std::size_t slot = SlotOf(name, HashOf(name));
    if (slots_[slot] == Empty) return false;
    MarkGone(entries_[slots_[slot] - 1]);
    return true;
}

bool Listing::Remove(std::string_view name, std::uint32_t place) {
    if (place == 0 || place > entries_.size()) return Remove(name);
    ListedEntry& entry = entries_[place - 1];
    if (entry.gone || entry.name != name) return Remove(name);
    MarkGone(entry);
    return true;
}

const ListedEntry* Listing::Find(std::string_view name) const {
    const std::size_t slot = SlotOf(name, HashOf(name));
    return slots_[slot] != Empty ? &entries_[slots_[slot] - 1] : nullptr;
}

void Listing::Index(std::size_t slotCount) const {
    slots_.assign(slotCount, Empty);
    // Until the first index every entry is of the read, and none is hashed;
    // those added later are hashed as they come.
    const bool hashed = indexed_;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        ListedEntry& entry = entries_[i];
        if (entry.gone) continue;
        if (!hashed) entry.hash = HashOf(entry.name);
        std::size_t slot = HomeOf(entry.hash);
        while (slots_[slot] != Empty) slot = NextOf(slot);
        slots_[slot] = static_cast<std::uint32_t>(i + 1);
    }
    indexed_ = true;
}
