#pragma once
// Which application groups the App Freezer lists and in what order, worked out apart from the
// widgets: the tab's local filter state, its sort modes and the filter-and-sort pass.
#include "HiveloCore/Configuration/HiveloConfiguration.h"
#include "HiveloCore/Insights/AppMemoryTrend.h"
#include "HiveloCore/Processes/AppMemoryGroup.h"
#include "QuilKit/Foundation/QuilLanguage.h"

#include <array>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace hivelo {

enum class AppFreezerSortMode { memory, growthTrend, pageIns, idleTime, frozenFirst, name };

inline constexpr std::array<AppFreezerSortMode, 6> kAllAppFreezerSortModes = {
    AppFreezerSortMode::memory,    AppFreezerSortMode::growthTrend, AppFreezerSortMode::pageIns,
    AppFreezerSortMode::idleTime,  AppFreezerSortMode::frozenFirst, AppFreezerSortMode::name};

// The raw value stored in the configuration: the case name.
std::string_view rawValue(AppFreezerSortMode mode);
// Exactly the six raw values, case-sensitive; none for anything else.
std::optional<AppFreezerSortMode> appFreezerSortMode(std::string_view raw);
// The stored mode, memory when the stored text names none.
AppFreezerSortMode appFreezerSortModeOrMemory(std::string_view raw);
// The sort picker's segment text in the language.
std::string segmentText(AppFreezerSortMode mode, quil::QuilLanguage language);

// The tab's local filters: they live as long as the tab's view, never in the configuration.
struct AppFreezerFilterState {
    std::string searchText;
    bool showOnlyFrozen = false;
    bool showOnlyLeaks = false;
    std::set<std::string> expandedGroupIDs;

    void toggleExpanded(const std::string& groupID);
    // Clears the search and both local checkboxes; expanded rows stay as they are.
    void reset();

    bool operator==(const AppFreezerFilterState&) const = default;
};

// Whether `a` comes before `b` under the mode. The tolerance rules make this no strict weak
// ordering, so it must only be used by sortAppFreezerGroups.
bool appFreezerComesBefore(AppFreezerSortMode mode, const AppMemoryGroup& a, const AppMemoryGroup& b,
                           const std::map<std::string, AppMemoryTrend>& trends);

// A stable insertion sort: each group moves ahead only past groups it comes before. It is defined
// for any comparator, unlike std::stable_sort, and the list holds a few hundred groups at most.
void sortAppFreezerGroups(std::vector<AppMemoryGroup>& groups, AppFreezerSortMode mode,
                          const std::map<std::string, AppMemoryTrend>& trends);

// The groups that pass the user-apps, frozen, leaks and search filters, in the order of `groups`,
// then sorted by the configured mode.
std::vector<AppMemoryGroup> appFreezerFilteredGroups(const std::vector<AppMemoryGroup>& groups,
                                                     const std::map<std::string, AppMemoryTrend>& trends,
                                                     const HiveloConfiguration& config,
                                                     const AppFreezerFilterState& filter);

}  // namespace hivelo
