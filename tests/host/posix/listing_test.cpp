// The held listing's table: names found ignoring ASCII case and in the
// directory's order, exact spellings found as they are, and that order kept
// through removals, creates, growth of the index and compaction.
#include "host/posix/listing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Names = std::vector<std::string>;

Listing Read(const Names& names, HostEntryKind kind = HostEntryKind::File) {
    Listing listing;
    const bool read = listing.Refill([&](const auto& add) {
        for (const std::string& name : names) add(name, kind);
        return true;
    });
    EXPECT_TRUE(read);
    return listing;
}

Names All(const Listing& listing) {
    Names names;
    listing.ForEach([&](const ListedEntry& entry) { names.push_back(entry.name); });
    return names;
}

Names Named(const Listing& listing, std::string_view name) {
    Names names;
    listing.ForEachNamed(name, [&](const ListedEntry& entry) { names.push_back(entry.name); });
    return names;
}

struct Step {
    enum { Create, Remove } what;
    std::string name;
};

struct Case {
    const char* what;
    Names read;
    std::vector<Step> steps;
    std::string query;
    Names all;        // every entry, in order, after the steps
    Names named;      // those that are `query` ignoring case, in order
    bool exact;       // whether `query` is there exactly spelled
};

const Case cases[] = {
    {"several spellings of one name, each found, in order",
     {"CD1.LST", "readme", "cd1.lst", "Cd1.Lst", "cd1.lsu"}, {}, "cD1.lSt",
     {"CD1.LST", "readme", "cd1.lst", "Cd1.Lst", "cd1.lsu"}, {"CD1.LST", "cd1.lst", "Cd1.Lst"}, false},
    {"the exact spelling among others", {"CD1.LST", "cd1.lst"}, {}, "cd1.lst",
     {"CD1.LST", "cd1.lst"}, {"CD1.LST", "cd1.lst"}, true},
    {"a removal leaves the rest in order", {"a", "B", "c", "A"}, {{Step::Remove, "a"}}, "A",
     {"B", "c", "A"}, {"A"}, true},
    {"a removal takes only its exact spelling", {"Cd1.lst"}, {{Step::Remove, "cd1.lst"}}, "cd1.lst",
     {"Cd1.lst"}, {"Cd1.lst"}, false},
    {"a create is appended, and one made again after its removal too", {"x", "y", "z"},
     {{Step::Remove, "x"}, {Step::Create, "w"}, {Step::Create, "x"}}, "X", {"y", "z", "w", "x"}, {"x"}, false},
    {"a create of a listed spelling keeps its place", {"x", "y"}, {{Step::Create, "x"}}, "x", {"x", "y"}, {"x"},
     true},
    {"a create of another spelling is a second entry", {"x", "y"}, {{Step::Create, "X"}}, "x", {"x", "y", "X"},
     {"x", "X"}, true},
    {"compaction keeps the order", {"a", "b", "c", "d", "e"},
     {{Step::Remove, "a"}, {Step::Remove, "c"}, {Step::Remove, "e"}, {Step::Create, "f"}, {Step::Create, "C"}},
     "c", {"b", "d", "f", "C"}, {"C"}, false},
    {"everything removed, then created again", {"p", "q"},
     {{Step::Remove, "p"}, {Step::Remove, "q"}, {Step::Create, "q"}, {Step::Create, "P"}}, "p", {"q", "P"}, {"P"},
     false},
};

TEST(ListingTest, CasesOfLookupsRemovalsAndCreates) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Listing listing = Read(c.read);
        for (const Step& step : c.steps) {
            if (step.what == Step::Create) {
                listing.Set(step.name, HostEntryKind::File);
            } else {
                listing.Remove(step.name);
            }
        }
        EXPECT_EQ(All(listing), c.all);
        EXPECT_EQ(Named(listing, c.query), c.named);
        EXPECT_EQ(listing.Find(c.query) != nullptr, c.exact);
    }
}

TEST(ListingTest, ACreateOfAListedNameGivesItsKind) {
    Listing listing = Read({"sub", "other"}, HostEntryKind::Directory);
    listing.Set("sub", HostEntryKind::File);
    ASSERT_NE(listing.Find("sub"), nullptr);
    EXPECT_EQ(listing.Find("sub")->kind, HostEntryKind::File);
    EXPECT_EQ(listing.Find("other")->kind, HostEntryKind::Directory);
    EXPECT_TRUE(listing.Remove("sub"));
    EXPECT_FALSE(listing.Remove("sub"));
}

TEST(ListingTest, PrefixesOfEveryLengthPickEntriesInOrder) {
    Listing listing = Read({"CD1.LST", "cd10.lst", "readme", "Cd1", "cd2.lst", "CD10.LST.OLD", "c", "cd10.lst.older",
                            "cd2.old", "cd10.xyz.older"});
    listing.Remove("cd10.lst");
    const struct {
        const char* prefix;
        Names starting;
    } prefixes[] = {
        {"",
         {"CD1.LST", "readme", "Cd1", "cd2.lst", "CD10.LST.OLD", "c", "cd10.lst.older", "cd2.old", "cd10.xyz.older"}},
        {"C", {"CD1.LST", "Cd1", "cd2.lst", "CD10.LST.OLD", "c", "cd10.lst.older", "cd2.old", "cd10.xyz.older"}},
        {"cd1", {"CD1.LST", "Cd1", "CD10.LST.OLD", "cd10.lst.older", "cd10.xyz.older"}},
        {"cD1.", {"CD1.LST"}},
        {"cd10.lst", {"CD10.LST.OLD", "cd10.lst.older"}},
        {"cd10.lst.", {"CD10.LST.OLD", "cd10.lst.older"}},
        {"CD10.LST.OLDE", {"cd10.lst.older"}},
        {"cd10.lst.older.", {}},
        {"readmf", {}},
        {"cd2.lsT", {"cd2.lst"}},
    };
    auto starting = [&](std::string_view prefix) {
        Names names;
        listing.ForEachStartingWith(prefix, [&](const ListedEntry& entry) { names.push_back(entry.name); });
        return names;
    };
    for (const auto& [prefix, names] : prefixes) EXPECT_EQ(starting(prefix), names) << prefix;
    EXPECT_EQ(starting(std::string_view()), All(listing));   // no text at all
    // A prefix holding a NUL begins no name, not even the shorter "c".
    EXPECT_TRUE(starting(std::string_view("c\0", 2)).empty());
}

// Names framed by a beginning and an end against the plain rule, with ends
// of every length up to past a word, names on either side of eight bytes,
// ends that would overlap the beginning, and bytes that fold only nearly.
TEST(ListingTest, FramedNamesAreThoseThePlainRuleFrames) {
    const Names names = {"cd1234.lst", "CD1234.LST", "cd1234.lsu", "cd1234xlst", "cd1.lst", "cd12.lst", "x.lst",
                         "cd1234.LST.old", "readme.@st", "readme.`st", "\xC1\xC1\xC1\xC1.lst", "ab.lst\xE1",
                         "Zd1234.lst", "lst"};
    const Listing listing = Read(names);
    const std::pair<const char*, const char*> frames[] = {
        {"cd1", ".lst"}, {"", ".LST"}, {"cd", "4.lst"}, {"", "1234.lst"}, {"", "d1234.lst"}, {"cd12", ".lst"},
        {"cd12.", "lst"}, {"cd12.l", "lst"}, {"", ""}, {"readme.", "@st"}, {"", "`ST"}, {"", "\xC1.lst"},
        {"", "lst\xC1"}, {"", "t"}, {"", "zd1234.lst"}, {"", "Zd1234.lst"}, {"lst", ""}, {"", "lst"}};
    for (const auto& [head, tail] : frames) {
        Names framed;
        listing.ForEachFramed(head, tail, [&](const ListedEntry& entry) { framed.push_back(entry.name); });
        Names expected;
        std::copy_if(names.begin(), names.end(), std::back_inserter(expected),
                     [&](const std::string& name) { return FramedIgnoringAsciiCase(name, head, tail); });
        EXPECT_EQ(framed, expected) << head << " * " << tail;
    }
}

// Every length, so that each way a name is taken into its hash folds alike.
TEST(ListingTest, NamesOfEveryLengthAreFoundInAnyCase) {
    Names upper;
    for (std::size_t length = 1; length <= 40; ++length) {
        std::string name;
        for (std::size_t i = 0; i < length; ++i) name += static_cast<char>('A' + (i * 7 + length) % 26);
        upper.push_back(name);
    }
    const Listing listing = Read(upper);
    for (const std::string& name : upper) {
        std::string lower = name;
        for (char& c : lower) c = static_cast<char>(c - 'A' + 'a');
        EXPECT_EQ(Named(listing, lower), Names{name});
        EXPECT_EQ(listing.Find(lower), nullptr) << lower;
        EXPECT_NE(listing.Find(name), nullptr) << name;
    }
    // Bytes from 80h up are not letters: C1h is no spelling of E1h.
    const Listing high = Read({"\xC1" "1.LST"});
    EXPECT_TRUE(Named(high, "\xE1" "1.lst").empty());
    EXPECT_EQ(Named(high, "\xC1" "1.lst"), Names{"\xC1" "1.LST"});
}

// A removal at the place the listing gave takes the entry there only while
// that entry is the one named: a place now held by another spelling, by a
// gone entry or by nothing falls back to the name. Done on a fresh read,
// before any lookup has built the index.
TEST(ListingTest, ARemovalAtAPlaceTakesTheEntryNamedOnly) {
    Listing listing = Read({"cd1.lst", "CD1.LST", "cd2.lst", "x"});
    std::vector<std::uint32_t> places;
    listing.ForEach([&](const ListedEntry& entry) { places.push_back(listing.PlaceOf(entry)); });
    ASSERT_EQ(places.size(), 4u);
    EXPECT_TRUE(listing.Remove("cd1.lst", places[0]));
    EXPECT_FALSE(listing.Remove("cd1.lst", places[0]));     // gone already
    EXPECT_TRUE(listing.Remove("cd2.lst", places[1]));      // CD1.LST's place
    EXPECT_TRUE(listing.Remove("x", places[0]));            // a gone entry's place
    EXPECT_FALSE(listing.Remove("y", 1000));                // past the end, and not there
    EXPECT_EQ(All(listing), Names{"CD1.LST"});
    EXPECT_EQ(Named(listing, "cd1.LST"), Names{"CD1.LST"});
    EXPECT_EQ(listing.Find("cd1.lst"), nullptr);
    listing.Set("cd2.lst", HostEntryKind::File);
    EXPECT_EQ(All(listing), (Names{"CD1.LST", "cd2.lst"}));
    EXPECT_NE(listing.Find("cd2.lst"), nullptr);
}

// The table against a plain list of names in order, through growth far past
// the first index, most entries removed and as many made, and random steps
// over names with several spellings each.
class ListingModel {
public:
    void Create(std::string name) {
        listing_.Set(name, HostEntryKind::File);
        if (std::find(names_.begin(), names_.end(), name) == names_.end()) names_.push_back(std::move(name));
    }
    void Remove(const std::string& name) {
        const auto at = std::find(names_.begin(), names_.end(), name);
        EXPECT_EQ(listing_.Remove(name), at != names_.end()) << name;
        if (at != names_.end()) names_.erase(at);
    }
    void Check(const std::string& query) const {
        Names named;
        std::copy_if(names_.begin(), names_.end(), std::back_inserter(named),
                     [&](const std::string& name) { return SameIgnoringAsciiCase(name, query); });
        EXPECT_EQ(Named(listing_, query), named) << query;
        const bool exact = std::find(names_.begin(), names_.end(), query) != names_.end();
        EXPECT_EQ(listing_.Find(query) != nullptr, exact) << query;
    }
    void CheckAll() const {
        ASSERT_EQ(All(listing_), names_);
        for (const std::string& name : names_) Check(name);
    }

private:
    Listing listing_;
    Names names_;
};

std::string ListName(int n) { return "cd" + std::to_string(n) + ".lst"; }

TEST(ListingTest, ManyEntriesKeepTheirOrderThroughGrowthRemovalsAndCreates) {
    ListingModel model;
    for (int n = 1; n <= 2000; ++n) model.Create(ListName(n));
    model.CheckAll();
    // Most removed: the rest are found past the gone in their probes.
    for (int n = 1; n <= 2000; ++n) {
        if (n % 7 != 0) model.Remove(ListName(n));
    }
    model.CheckAll();
    model.Check("CD14.LST");
    for (int n = 2000; n >= 1; --n) model.Create(n % 2 == 0 ? ListName(n) : "CD" + std::to_string(n) + ".LST");
    model.CheckAll();

    std::mt19937 random(12345);
    const char* spellings[] = {"f%d.dat", "F%d.DAT", "f%d.Dat"};
    auto randomName = [&] {
        char name[32];
        std::snprintf(name, sizeof name, spellings[random() % 3], static_cast<int>(random() % 150));
        return std::string(name);
    };
    for (int step = 0; step < 4000; ++step) {
        const std::string name = randomName();
        if (random() % 5 < 2) {
            model.Create(name);
        } else {
            model.Remove(name);
        }
        model.Check(randomName());
        if (step % 500 == 0) model.CheckAll();
    }
    model.CheckAll();
}

}  // namespace

// The purge and the lists of many runs: every entry removed and made again,
// round after round, each round's first create compacting the index. Every
// entry stays found by its exact spelling.
TEST(ListingTest, RoundsOfRemovingAndCreatingEveryEntryKeepEachFound) {
    Names names;
    for (int i = 0; i < 300; ++i) names.push_back("cd" + std::to_string(i) + ".lst");
    Listing listing = Read(names);
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE(round);
        for (const std::string& name : names) ASSERT_TRUE(listing.Remove(name));
        for (const std::string& name : names) listing.Set(name, HostEntryKind::File);
        for (const std::string& name : names) ASSERT_NE(listing.Find(name), nullptr) << name;
        EXPECT_EQ(All(listing), names);
    }
}
