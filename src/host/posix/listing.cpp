// The listing's entries and its index of folded names, changed together.
#include "host/posix/listing.h"

void Listing::Reindex() {
    byFolded_.clear();
    byFolded_.reserve(entries_.size());
    for (std::size_t at = 0; at < entries_.size(); ++at) byFolded_.emplace(FoldedAscii(entries_[at].name), at);
}

std::size_t Listing::IndexOf(std::string_view name) const {
    const auto [first, last] = byFolded_.equal_range(FoldedAscii(name));
    for (auto at = first; at != last; ++at) {
        const ListedEntry& entry = entries_[at->second];
        if (!entry.gone && entry.name == name) return at->second;
    }
    return std::string::npos;
}

void Listing::Set(std::string_view name, HostEntryKind kind) {
    if (const std::size_t at = IndexOf(name); at != std::string::npos) {
        entries_[at].kind = kind;
        return;
    }
    if (gone_ > entries_.size() - gone_) {
        std::erase_if(entries_, [](const ListedEntry& entry) { return entry.gone; });
        gone_ = 0;
        Reindex();
    }
    entries_.push_back(ListedEntry{std::string(name), kind});
    byFolded_.emplace(FoldedAscii(name), entries_.size() - 1);
}

bool Listing::Remove(std::string_view name) {
    const std::size_t at = IndexOf(name);
    if (at == std::string::npos) return false;
    entries_[at].gone = true;
    ++gone_;
    return true;
}

const ListedEntry* Listing::Find(std::string_view name) const {
    const std::size_t at = IndexOf(name);
    return at == std::string::npos ? nullptr : &entries_[at];
}
