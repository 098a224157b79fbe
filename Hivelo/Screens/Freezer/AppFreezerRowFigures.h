#pragma once
// What one App Freezer row shows and offers, worked out apart from the widgets: its badges, the
// memory and idle figures, which action button it carries, its two context menus and the texts
// that report a process-tree kill. The widgets only lay these out and wire the actions.
#include "HiveloCore/Insights/AppMemoryTrend.h"
#include "HiveloCore/Processes/AppMemoryGroup.h"
#include "QuilKit/Foundation/QuilColor.h"
#include "QuilKit/Foundation/QuilLanguage.h"
#include "QuilKit/Suite/QuilSuiteCommandResult.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace hivelo {

// Frozen by Hivelo, or any of its processes stopped by anyone.
bool isInFrozenState(const AppMemoryGroup& group);

struct AppFreezerBadge {
    std::string text;
    quil::QuilColor color;
    std::string help;  // empty: no help text

    bool operator==(const AppFreezerBadge&) const = default;
};

// Every badge the name line can carry, in their order, each with whether it is shown now (a row
// keeps one widget per badge and shows or hides it).
struct AppFreezerBadgeSlot {
    AppFreezerBadge badge;
    bool shown = false;
};
std::vector<AppFreezerBadgeSlot> appFreezerRowBadgeSlots(const AppMemoryGroup& group, const AppMemoryTrend* trend,
                                                         bool isOverBudget, quil::QuilColor accent,
                                                         quil::QuilLanguage language);
// The name line's badges shown now, in their order; `accent` is the palette's accent colour.
std::vector<AppFreezerBadge> appFreezerRowBadges(const AppMemoryGroup& group, const AppMemoryTrend* trend,
                                                 bool isOverBudget, quil::QuilColor accent,
                                                 quil::QuilLanguage language);

// The one control at the end of the row's actions.
enum class AppFreezerRowAction { thaw, freeze, inFocusText, protectedText };
AppFreezerRowAction appFreezerRowAction(const AppMemoryGroup& group);

// The inline button of a process line.
enum class AppFreezerProcessAction { none, thaw, freeze };
AppFreezerProcessAction appFreezerProcessAction(const AppMemoryGroup& group, const ProcessMemoryRow& process);

// Only a group with more than one process line can be expanded.
bool isExpandable(const AppMemoryGroup& group);

// textPrimary up to 1,000,000,000 bytes, warning above.
quil::QuilColor memoryValueColor(std::int64_t bytes);

struct AppFreezerMemoryLine {
    std::string text;
    quil::QuilColor color;

    bool operator==(const AppFreezerMemoryLine&) const = default;
};
// What freezing reclaimed (over 5,000,000 bytes), else the trend's growth of at least 1.5 MiB a
// minute either way, else none.
std::optional<AppFreezerMemoryLine> appFreezerMemorySecondLine(const AppMemoryGroup& group,
                                                               const AppMemoryTrend* trend);
// "Peak …" once the peak is more than 128,000,000 bytes above today's memory; empty otherwise.
std::string appFreezerPeakText(const AppMemoryGroup& group, quil::QuilLanguage language);
// "0:00" for the frontmost group, else its idle time.
std::string appFreezerIdleText(const AppMemoryGroup& group);

struct AppFreezerMenuItem {
    enum class Action {
        divider,
        inspect,
        freezeGroup,
        thawGroup,
        toggleProtection,
        freezeProcess,
        thawProcess,
        killTree,
        inspectInVarnok,
    };
    Action action = Action::divider;
    std::string title;
    std::string symbol;
    bool destructive = false;

    bool operator==(const AppFreezerMenuItem&) const = default;
};

// The menus in their order; the Varnok items only while it is installed and the group is not
// protected.
std::vector<AppFreezerMenuItem> appFreezerGroupMenu(const AppMemoryGroup& group, bool varnokInstalled,
                                                    quil::QuilLanguage language);
std::vector<AppFreezerMenuItem> appFreezerProcessMenu(const AppMemoryGroup& group, const ProcessMemoryRow& process,
                                                      bool varnokInstalled, quil::QuilLanguage language);

// Only a real process other than init may have its tree killed.
bool isKillablePID(std::int32_t pid);

struct AppFreezerToast {
    std::string text;
    bool isError = false;

    bool operator==(const AppFreezerToast&) const = default;
};
// How a process-tree kill ended: the tool's own summary when it gave one, else "Killed …" on a
// confirmed success and a failure text otherwise; a failure is always reported as an error.
// `isProcess` picks the process wording (name and pid) over the application's.
AppFreezerToast appFreezerKillOutcome(const quil::QuilSuiteCommandResult& result, std::int32_t pid,
                                      const std::string& name, bool isProcess, quil::QuilLanguage language);

}  // namespace hivelo
