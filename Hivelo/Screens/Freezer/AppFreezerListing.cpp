/*
 * Implements the App Freezer's sort-mode names, its filter state, the pairwise ordering and the
 * filter-and-sort pass. appFreezerFilteredGroups keeps each group that passes the configuration's
 * regular-apps switch, the frozen and leak checkboxes and the search, copies it and hands the kept
 * list to sortAppFreezerGroups under the stored mode, which places groups through
 * appFreezerComesBefore. Trends are looked up by group id, and a group without one counts as no
 * leak and zero growth.
 */
#include "Hivelo/Screens/Freezer/AppFreezerListing.h"

#include "QuilKit/Foundation/QuilText.h"
#include "QuilKit/Foundation/QuilUnicodeText.h"

#include <cmath>
#include <utility>

namespace hivelo {

namespace {

// Growth rates this close count as equal and memory decides: 250,000 against 180,000 bytes a
// minute differ by 70,000, so the larger group comes first.
constexpr double kGrowthToleranceBytesPerMinute = 100'000;
constexpr double kPageInRateTolerance = 0.5;
constexpr double kIdleToleranceSeconds = 1;

// Either flag is enough, so a group with one stopped process sorts and filters as frozen.
bool isFrozen(const AppMemoryGroup& group) { return group.isFrozenByHivelo || group.isAnyProcessStopped; }

bool moreMemory(const AppMemoryGroup& a, const AppMemoryGroup& b) {
    return a.effectiveMemoryBytes() > b.effectiveMemoryBytes();
}

// Null when the map holds no trend for the id; callers read that as no leak and no growth.
const AppMemoryTrend* trendOf(const AppMemoryGroup& group, const std::map<std::string, AppMemoryTrend>& trends) {
    auto it = trends.find(group.id);
    return it == trends.end() ? nullptr : &it->second;
}

}  // namespace

// The trailing return catches a value outside the enum's cases and stores it as memory.
std::string_view rawValue(AppFreezerSortMode mode) {
    switch (mode) {
    case AppFreezerSortMode::memory: return "memory";
    case AppFreezerSortMode::growthTrend: return "growthTrend";
    case AppFreezerSortMode::pageIns: return "pageIns";
    case AppFreezerSortMode::idleTime: return "idleTime";
    case AppFreezerSortMode::frozenFirst: return "frozenFirst";
    case AppFreezerSortMode::name: return "name";
    }
    return "memory";
}

// A linear search through the six modes with an exact, case-sensitive match.
std::optional<AppFreezerSortMode> appFreezerSortMode(std::string_view raw) {
    for (auto mode : kAllAppFreezerSortModes)
        if (rawValue(mode) == raw) return mode;
    return std::nullopt;
}

AppFreezerSortMode appFreezerSortModeOrMemory(std::string_view raw) {
    return appFreezerSortMode(raw).value_or(AppFreezerSortMode::memory);
}

std::string segmentText(AppFreezerSortMode mode, quil::QuilLanguage language) {
    // Each label comes as an English and a Turkish text, and quilText picks one for the language.
    auto text = [&](std::string_view en, std::string_view tr) {
        return quil::quilText(en, tr, std::nullopt, language);
    };
    switch (mode) {
    case AppFreezerSortMode::memory: return text("RAM", "RAM");
    case AppFreezerSortMode::growthTrend: return text("Trend", "Büyüme");
    case AppFreezerSortMode::pageIns: return text("Page-In", "Swap I/O");
    case AppFreezerSortMode::idleTime: return text("Idle", "Boşta");
    case AppFreezerSortMode::frozenFirst: return text("Frozen", "Donuk");
    case AppFreezerSortMode::name: return text("Name", "İsim");
    }
    return {};
}

// erase returns how many ids it removed; zero means the group was not expanded, so one call flips
// the state either way.
void AppFreezerFilterState::toggleExpanded(const std::string& groupID) {
    if (!expandedGroupIDs.erase(groupID)) expandedGroupIDs.insert(groupID);
}

void AppFreezerFilterState::reset() {
    searchText.clear();
    showOnlyFrozen = false;
    showOnlyLeaks = false;
}

// Every mode but name falls back to the larger memory figure when its own key ties; name has no
// fallback, so equal names keep the order they came in.
bool appFreezerComesBefore(AppFreezerSortMode mode, const AppMemoryGroup& a, const AppMemoryGroup& b,
                           const std::map<std::string, AppMemoryTrend>& trends) {
    switch (mode) {
    case AppFreezerSortMode::memory: return moreMemory(a, b);
    case AppFreezerSortMode::growthTrend: {
        const AppMemoryTrend* ta = trendOf(a, trends);
        const AppMemoryTrend* tb = trendOf(b, trends);
        bool leakA = ta && ta->isSuspectedLeak;
        bool leakB = tb && tb->isSuspectedLeak;
        // A suspected leak comes ahead of any group without one, whatever the growth rates.
        if (leakA != leakB) return leakA;
        double growthA = ta ? ta->growthBytesPerMinute : 0;
        double growthB = tb ? tb->growthBytesPerMinute : 0;
        if (std::abs(growthA - growthB) > kGrowthToleranceBytesPerMinute) return growthA > growthB;
        return moreMemory(a, b);
    }
    case AppFreezerSortMode::pageIns:
        // Rates within half a page-in a second tie: 3.2 against 3.0 falls through to the totals,
        // then to memory.
        if (std::abs(a.pageInsPerSec - b.pageInsPerSec) > kPageInRateTolerance) return a.pageInsPerSec > b.pageInsPerSec;
        if (a.pageInsTotal != b.pageInsTotal) return a.pageInsTotal > b.pageInsTotal;
        return moreMemory(a, b);
    case AppFreezerSortMode::idleTime:
        // Longer idle first; idle times within a second of each other are left to memory.
        if (std::abs(a.idleSeconds - b.idleSeconds) > kIdleToleranceSeconds) return a.idleSeconds > b.idleSeconds;
        return moreMemory(a, b);
    case AppFreezerSortMode::frozenFirst:
        if (isFrozen(a) != isFrozen(b)) return isFrozen(a);
        return moreMemory(a, b);
    case AppFreezerSortMode::name:
        return quil::unicode::localizedCaseInsensitiveCompare(a.displayName, b.displayName) < 0;
    }
    return false;
}

void sortAppFreezerGroups(std::vector<AppMemoryGroup>& groups, AppFreezerSortMode mode,
                          const std::map<std::string, AppMemoryTrend>& trends) {
    // j walks left only while groups[i] comes before its left neighbour and stops at the first it
    // does not, so ties keep their order. For [A, B, C] where C comes before B but not A, j stops
    // at 1 and the result is [A, C, B].
    for (std::size_t i = 1; i < groups.size(); ++i) {
        std::size_t j = i;
        while (j > 0 && appFreezerComesBefore(mode, groups[i], groups[j - 1], trends)) --j;
        if (j == i) continue;
        // Shifts the groups from j up to i one place right and drops the moved group into the gap;
        // the size never changes.
        AppMemoryGroup moving = std::move(groups[i]);
        for (std::size_t k = i; k > j; --k) groups[k] = std::move(groups[k - 1]);
        groups[j] = std::move(moving);
    }
}

std::vector<AppMemoryGroup> appFreezerFilteredGroups(const std::vector<AppMemoryGroup>& groups,
                                                     const std::map<std::string, AppMemoryTrend>& trends,
                                                     const HiveloConfiguration& config,
                                                     const AppFreezerFilterState& filter) {
    // Trimmed and lowercased once; a query that is empty after trimming switches the search off.
    const std::string query =
        quil::unicode::lowercased(quil::unicode::trimmedWhitespaceAndNewlinesView(filter.searchText));
    std::vector<AppMemoryGroup> kept;
    for (const auto& group : groups) {
        if (config.freezerShowOnlyRegularApps && !group.isRegularGUIApp) continue;
        if (filter.showOnlyFrozen && !isFrozen(group)) continue;
        if (filter.showOnlyLeaks) {
            const AppMemoryTrend* trend = trendOf(group, trends);
            if (!trend || !trend->isSuspectedLeak) continue;
        }
        if (!query.empty()) {
            // A case-insensitive substring match on the name or, when the group has one, the
            // bundle identifier.
            bool byName = quil::unicode::lowercased(group.displayName).find(query) != std::string::npos;
            bool byBundle = group.bundleIdentifier &&
                            quil::unicode::lowercased(*group.bundleIdentifier).find(query) != std::string::npos;
            if (!byName && !byBundle) continue;
        }
        kept.push_back(group);
    }
    // Stored text that names no mode sorts by memory.
    sortAppFreezerGroups(kept, appFreezerSortModeOrMemory(config.freezerSortModeRaw), trends);
    return kept;
}

}  // namespace hivelo
