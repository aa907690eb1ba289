// A held directory's listing (directory_cache.h): its entries in the
// directory's order, as read and then as created, and an index of them by
// name folded by ASCII case, for the lookups of names ignoring case. A
// removal marks its entry gone; the gone are dropped at the next entry
// added once they outnumber the rest (a purge's removals are followed by
// as many creates).
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "host/ascii_case.h"
#include "host/names.h"

struct ListedEntry {
    std::string name;
    HostEntryKind kind = HostEntryKind::Other;
    bool gone = false;
};

class Listing {
public:
    // Holds the entries `read` gives and no others: read(add) calls
    // add(name, kind) for each, in the directory's order, each name once.
    // Returns what `read` returns.
    template <typename Read>
    bool Refill(Read read) {
        entries_.clear();
        gone_ = 0;
        const bool done =
            read([this](std::string_view name, HostEntryKind kind) { entries_.push_back(ListedEntry{std::string(name), kind}); });
        Reindex();
        return done;
    }
    // The entry spelled exactly `name` becomes of `kind`; one is appended
    // when there is none.
    void Set(std::string_view name, HostEntryKind kind);
    // Removes the entry spelled exactly `name`; false when there is none.
    bool Remove(std::string_view name);
    // The entry spelled exactly `name`; null when there is none.
    const ListedEntry* Find(std::string_view name) const;

    // visit(entry) for each entry that is `name` ignoring ASCII case, in
    // the directory's order.
    template <typename Visit>
    void ForEachNamed(std::string_view name, Visit visit) const {
        const auto [first, last] = byFolded_.equal_range(FoldedAscii(name));
        std::vector<std::size_t> named;
        for (auto at = first; at != last; ++at) {
            if (!entries_[at->second].gone) named.push_back(at->second);
        }
        std::sort(named.begin(), named.end());
        for (const std::size_t at : named) visit(entries_[at]);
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
    // Indexes every entry not gone, after a read or once the gone are dropped.
    void Reindex();
    // Where the entry spelled exactly `name` lies in entries_; none: npos.
    std::size_t IndexOf(std::string_view name) const;

    std::vector<ListedEntry> entries_;
    std::size_t gone_ = 0;
    // Each entry's folded name and its place in entries_.
    std::unordered_multimap<std::string, std::size_t> byFolded_;
};
