/*
 * Tests the App Freezer listing rules: how a stored sort-mode string is read, how the filter state
 * changes, which groups the filters keep, and how the comparator and the sort order them. `group`
 * builds a regular GUI app with a given footprint, and `ids` reduces a result to its ids so whole
 * orders compare at once. The fixture lists its groups by falling footprint, so memory order is
 * the order they were listed in. The comparator cases check each tolerance on both sides of its
 * limit. The random test checks that the sort still ends with no inverted neighbours even though
 * the tolerances are not transitive.
 */
#include "Hivelo/Screens/Freezer/AppFreezerListing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace {

using namespace hivelo;
using Mode = AppFreezerSortMode;

AppMemoryGroup group(std::string id, std::int64_t footprint = 0, std::int64_t resident = 0) {
    // displayName is copied from id before id is moved from; in the other order it would copy a
    // moved-from string.
    AppMemoryGroup g;
    g.displayName = id;
    g.id = std::move(id);
    g.totalFootprintBytes = footprint;
    g.totalResidentBytes = resident;
    g.isRegularGUIApp = true;
    return g;
}

std::vector<std::string> ids(const std::vector<AppMemoryGroup>& groups) {
    std::vector<std::string> out;
    for (const auto& g : groups) out.push_back(g.id);
    return out;
}

// Only the exact raw spellings parse. A change of case, leading whitespace, an empty string or an
// unknown word gives nullopt, and the OrMemory form then falls back to memory.
TEST(AppFreezerSortModeTest, RawValuesRoundTripAndAnythingElseSortsByMemory) {
    for (auto mode : kAllAppFreezerSortModes) EXPECT_EQ(appFreezerSortMode(rawValue(mode)), mode);
    for (std::string_view raw : {"", "Memory", "NAME", "pageins", " memory", "frozen"}) {
        EXPECT_EQ(appFreezerSortMode(raw), std::nullopt) << raw;
        EXPECT_EQ(appFreezerSortModeOrMemory(raw), Mode::memory) << raw;
    }
    EXPECT_EQ(segmentText(Mode::growthTrend, quil::QuilLanguage::tr), "Büyüme");
    EXPECT_EQ(segmentText(Mode::pageIns, quil::QuilLanguage::en), "Page-In");
}

TEST(AppFreezerFilterStateTest, ResetKeepsExpandedRowsAndToggleFlips) {
    // The fields in order are search text, frozen-only, leaks-only and the expanded group ids.
    AppFreezerFilterState filter{"safari", true, true, {}};
    filter.toggleExpanded("a");
    filter.toggleExpanded("b");
    // Toggling "a" a second time removes it, so only "b" is left expanded.
    filter.toggleExpanded("a");
    EXPECT_EQ(filter.expandedGroupIDs, std::set<std::string>{"b"});
    // reset clears the search and both flags but keeps the expanded rows; the comparison below
    // checks both halves.
    filter.reset();
    EXPECT_EQ(filter, (AppFreezerFilterState{"", false, false, {"b"}}));
}

class AppFreezerFilterTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Listed in memory order, so the default sort keeps it.
        auto browser = group("browser", 900);
        browser.displayName = "Firefox";
        browser.bundleIdentifier = "org.Mozilla.firefox";
        auto daemon = group("proc:pipewire", 800);
        // The only group that is not a regular GUI app, so the regular-only filter drops it.
        daemon.isRegularGUIApp = false;
        auto frozen = group("editor", 700);
        frozen.displayName = "Text Editor";
        frozen.isFrozenByHivelo = true;
        auto stopped = group("stopped", 600);  // stopped by someone else: still counts as frozen
        stopped.isAnyProcessStopped = true;
        stopped.bundleIdentifier = "com.example.Mail";
        auto leaking = group("leaky", 500);
        leaking.displayName = "Mozilla Thunderbird";  // no bundle id: matches by name only
        auto noTrend = group("plain", 400);
        groups = {browser, daemon, frozen, stopped, leaking, noTrend};
        // The last argument marks a leak. "leaky" is the one listed leak, "browser" grows without
        // leaking, and "gone" has no listed group, so it must add no row.
        trends["leaky"] = AppMemoryTrend("leaky", 2e6, 0, 0, 5, true);
        trends["browser"] = AppMemoryTrend("browser", 3e6, 0, 0, 5, false);
        trends["gone"] = AppMemoryTrend("gone", 3e6, 0, 0, 5, true);  // a leak of a group not listed
    }
    std::vector<AppMemoryGroup> groups;
    std::map<std::string, AppMemoryTrend> trends;
};

// The filters combine with AND. The search is trimmed of spaces, tabs and newlines and ignores
// case, and a blank search keeps everything. It matches the display name or the bundle id:
// "mozilla" hits Firefox's bundle id and Thunderbird's name, and "com.example" hits only a bundle
// id.
TEST_F(AppFreezerFilterTest, FiltersCombine) {
    struct Case {
        bool regularOnly;
        bool frozenOnly;
        bool leaksOnly;
        std::string search;
        std::vector<std::string> expected;
    } cases[] = {
        {false, false, false, "", {"browser", "proc:pipewire", "editor", "stopped", "leaky", "plain"}},
        {true, false, false, "", {"browser", "editor", "stopped", "leaky", "plain"}},
        {false, true, false, "", {"editor", "stopped"}},
        {false, false, true, "", {"leaky"}},  // a trend that is no leak, or none, is hidden
        {false, false, false, " \n\t ", {"browser", "proc:pipewire", "editor", "stopped", "leaky", "plain"}},
        {false, false, false, "  FIREFOX\n", {"browser"}},
        {false, false, false, "mozilla", {"browser", "leaky"}},  // bundle id or name
        {false, false, false, "com.example", {"stopped"}},
        {false, false, false, "pipe", {"proc:pipewire"}},
        {true, false, false, "pipe", {}},
        {false, true, false, "mail", {"stopped"}},
        {false, true, true, "", {}},
        {false, false, false, "nothing like it", {}},
    };
    for (const auto& c : cases) {
        HiveloConfiguration config;
        // Regular-only comes from the configuration and the other filters from the filter state,
        // so each case sets both.
        config.freezerShowOnlyRegularApps = c.regularOnly;
        AppFreezerFilterState filter{c.search, c.frozenOnly, c.leaksOnly, {}};
        EXPECT_EQ(ids(appFreezerFilteredGroups(groups, trends, config, filter)), c.expected)
            << c.regularOnly << c.frozenOnly << c.leaksOnly << " '" << c.search << "'";
    }
}

TEST_F(AppFreezerFilterTest, StoredSortModeOrdersTheKeptGroups) {
    HiveloConfiguration config;
    config.freezerShowOnlyRegularApps = false;
    // Frozen-first puts the Hivelo-frozen editor and the externally stopped group ahead; the rest
    // stay in memory order.
    config.freezerSortModeRaw = "frozenFirst";
    EXPECT_EQ(ids(appFreezerFilteredGroups(groups, trends, config, {})),
              (std::vector<std::string>{"editor", "stopped", "browser", "proc:pipewire", "leaky", "plain"}));
    // The growth trend puts the leak first, then browser, whose 3e6 growth passes the tolerance;
    // groups with no trend follow by memory.
    config.freezerSortModeRaw = "growthTrend";
    EXPECT_EQ(ids(appFreezerFilteredGroups(groups, trends, config, {})),
              (std::vector<std::string>{"leaky", "browser", "proc:pipewire", "editor", "stopped", "plain"}));
    config.freezerSortModeRaw = "bogus";  // sorts by memory
    // Reversing the input gives the same memory order, so the result depends on the keys and not
    // on the input order.
    std::reverse(groups.begin(), groups.end());
    EXPECT_EQ(ids(appFreezerFilteredGroups(groups, trends, config, {})),
              (std::vector<std::string>{"browser", "proc:pipewire", "editor", "stopped", "leaky", "plain"}));
}

// Each case fixes a mode and tweaks a and b. Both directions are checked, so a tie (false, false)
// differs from an order.
TEST(AppFreezerComparatorTest, ThresholdsAreStrictAndFallBackToTheNextKey) {
    // b always has more memory, so whenever the first key does not decide, b comes first.
    struct Case {
        const char* what;
        Mode mode;
        // Captureless lambdas convert to these plain function pointers.
        void (*setA)(AppMemoryGroup&);
        void (*setB)(AppMemoryGroup&);
        bool aBeforeB;
        bool bBeforeA;
    } cases[] = {
        {"memory", Mode::memory, [](AppMemoryGroup&) {}, [](AppMemoryGroup&) {}, false, true},
        {"footprint 0 uses resident", Mode::memory, [](AppMemoryGroup& a) { a.totalFootprintBytes = 0, a.totalResidentBytes = 5000; },
         [](AppMemoryGroup&) {}, true, false},
        {"page-ins exactly 0.5 apart", Mode::pageIns, [](AppMemoryGroup& a) { a.pageInsPerSec = 3.5; },
         [](AppMemoryGroup& b) { b.pageInsPerSec = 3.0; }, false, true},
        {"page-ins just over 0.5 apart", Mode::pageIns, [](AppMemoryGroup& a) { a.pageInsPerSec = 3.5625; },
         [](AppMemoryGroup& b) { b.pageInsPerSec = 3.0; }, true, false},
        {"page-in rates close, totals decide", Mode::pageIns,
         [](AppMemoryGroup& a) { a.pageInsPerSec = 3.25, a.pageInsTotal = 10; },
         [](AppMemoryGroup& b) { b.pageInsPerSec = 3.0, b.pageInsTotal = 9; }, true, false},
        {"idle exactly 1 s apart", Mode::idleTime, [](AppMemoryGroup& a) { a.idleSeconds = 61; },
         [](AppMemoryGroup& b) { b.idleSeconds = 60; }, false, true},
        {"idle just over 1 s apart", Mode::idleTime, [](AppMemoryGroup& a) { a.idleSeconds = 61.125; },
         [](AppMemoryGroup& b) { b.idleSeconds = 60; }, true, false},
        {"stopped counts as frozen", Mode::frozenFirst, [](AppMemoryGroup& a) { a.isAnyProcessStopped = true; },
         [](AppMemoryGroup&) {}, true, false},
        {"both frozen: memory", Mode::frozenFirst, [](AppMemoryGroup& a) { a.isFrozenByHivelo = true; },
         [](AppMemoryGroup& b) { b.isAnyProcessStopped = true; }, false, true},
        {"names ignore case", Mode::name, [](AppMemoryGroup& a) { a.displayName = "zed"; },
         [](AppMemoryGroup& b) { b.displayName = "ZED"; }, false, false},
        {"names ascending", Mode::name, [](AppMemoryGroup& a) { a.displayName = "alpha"; },
         [](AppMemoryGroup& b) { b.displayName = "Beta"; }, true, false},
    };
    for (const auto& c : cases) {
        // b's 2000 bytes beat a's 1000 whenever the first key ties.
        auto a = group("a", 1000);
        auto b = group("b", 2000);
        c.setA(a);
        c.setB(b);
        EXPECT_EQ(appFreezerComesBefore(c.mode, a, b, {}), c.aBeforeB) << c.what;
        EXPECT_EQ(appFreezerComesBefore(c.mode, b, a, {}), c.bBeforeA) << c.what;
    }
}

// A leak comes first whatever the growth. Otherwise growth ranks only when the gap exceeds
// 100,000: -50,000 against 50,000 is exactly 100,000, so memory decides, as it does between leaks
// 5e6 and 4.9e6. A missing trend behaves here as zero growth.
TEST(AppFreezerComparatorTest, TrendOrderLeaksFirstThenGrowthBeyondTolerance) {
    auto a = group("a", 1000);
    auto b = group("b", 2000);
    struct Case {
        std::optional<AppMemoryTrend> trendA, trendB;
        bool aBeforeB, bBeforeA;
    } cases[] = {
        {std::nullopt, std::nullopt, false, true},  // no trends: memory
        {AppMemoryTrend("a", 0, 0, 0, 1, true), std::nullopt, true, false},
        {AppMemoryTrend("a", 0, 0, 0, 1, true), AppMemoryTrend("b", 9e6, 0, 0, 1, false), true, false},
        {AppMemoryTrend("a", 100'000, 0, 0, 1, false), std::nullopt, false, true},  // exactly the tolerance
        {AppMemoryTrend("a", 100'001, 0, 0, 1, false), std::nullopt, true, false},
        {AppMemoryTrend("a", -50'000, 0, 0, 1, false), AppMemoryTrend("b", 50'000, 0, 0, 1, false), false, true},
        {AppMemoryTrend("a", 5e6, 0, 0, 1, true), AppMemoryTrend("b", 4.9e6, 0, 0, 1, true), false, true},
    };
    for (const auto& c : cases) {
        std::map<std::string, AppMemoryTrend> trends;
        if (c.trendA) trends["a"] = *c.trendA;
        if (c.trendB) trends["b"] = *c.trendB;
        EXPECT_EQ(appFreezerComesBefore(Mode::growthTrend, a, b, trends), c.aBeforeB);
        EXPECT_EQ(appFreezerComesBefore(Mode::growthTrend, b, a, trends), c.bBeforeA);
    }
}

// Case-insensitive ties keep list order. The index suffix on each id shows it: Alpha1 before
// alpha3, then beta0, BETA2, Beta4.
TEST(AppFreezerSortTest, NameOrderKeepsCaseTwinsInListOrder) {
    std::vector<AppMemoryGroup> groups;
    for (const char* name : {"beta", "Alpha", "BETA", "alpha", "Beta"}) {
        // The id takes the vector's current size as its suffix, so ids stay unique.
        auto g = group(std::string(name) + std::to_string(groups.size()));
        g.displayName = name;
        groups.push_back(g);
    }
    sortAppFreezerGroups(groups, Mode::name, {});
    EXPECT_EQ(ids(groups), (std::vector<std::string>{"Alpha1", "alpha3", "beta0", "BETA2", "Beta4"}));
}

// The tolerance rules are not transitive; random lists close to the thresholds must still sort
// to a permutation in which no group comes before the one ahead of it, and a list whose keys
// are spaced beyond the tolerances must sort exactly as a stable sort by those keys.
TEST(AppFreezerSortTest, RandomListsNearTheThresholds) {
    // The fixed seed makes every run sort the same 200 lists.
    std::mt19937 random(26);
    for (int round = 0; round < 200; ++round) {
        // Small ranges put many keys exactly on the limits: page-ins step by 0.25, idle by 0.5,
        // and growth by 50,000 around the 100,000 tolerance.
        std::uniform_int_distribution<int> count(0, 40), step(0, 6), memory(0, 5), coin(0, 3);
        std::vector<AppMemoryGroup> groups;
        std::map<std::string, AppMemoryTrend> trends;
        int n = count(random);
        for (int i = 0; i < n; ++i) {
            // Resident 700 makes the zero-footprint groups fall back to resident size.
            auto g = group("g" + std::to_string(i), memory(random) * 1000, 700);
            g.pageInsPerSec = step(random) * 0.25;
            g.pageInsTotal = static_cast<std::uint64_t>(coin(random));
            g.idleSeconds = step(random) * 0.5;
            g.isAnyProcessStopped = coin(random) == 0;
            if (coin(random) != 0)
                trends[g.id] = AppMemoryTrend(g.id, step(random) * 50'000.0, 0, 0, 1, coin(random) == 0);
            groups.push_back(g);
        }
        for (auto mode : kAllAppFreezerSortModes) {
            auto sorted = groups;
            sortAppFreezerGroups(sorted, mode, trends);
            auto a = ids(sorted), b = ids(groups);
            std::sort(a.begin(), a.end());
            std::sort(b.begin(), b.end());
            // Sorted id lists must match, so the sort neither loses nor duplicates a group.
            ASSERT_EQ(a, b);
            // Only neighbours are checked; a later group must never come before the one just ahead
            // of it.
            for (std::size_t k = 1; k < sorted.size(); ++k)
                ASSERT_FALSE(appFreezerComesBefore(mode, sorted[k], sorted[k - 1], trends)) << rawValue(mode);
        }
        // Idle times two seconds apart: the tolerance never applies, so the order is a true one.
        for (auto& g : groups) g.idleSeconds = step(random) * 2.0;
        auto expected = groups;
        // The reference is a stable sort by idle time, then effective memory, both descending.
        // Equal pairs keep input order, so the real sort must keep it too.
        std::stable_sort(expected.begin(), expected.end(), [](const auto& x, const auto& y) {
            if (x.idleSeconds != y.idleSeconds) return x.idleSeconds > y.idleSeconds;
            return x.effectiveMemoryBytes() > y.effectiveMemoryBytes();
        });
        sortAppFreezerGroups(groups, Mode::idleTime, trends);
        ASSERT_EQ(ids(groups), ids(expected));
    }
}

}  // namespace
