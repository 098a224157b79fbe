#pragma once
// What the app memory inspector shows of a group's trend and budget, worked out apart from the
// widgets: the sparkline's values and ceiling, the rule it shows and what a budget preset writes.
#include "HiveloCore/Insights/AppMemoryBudgetAction.h"
#include "HiveloCore/Insights/AppMemoryBudgetRule.h"
#include "HiveloCore/Insights/AppMemorySamplePoint.h"
#include "HiveloCore/Processes/AppMemoryGroup.h"
#include "QuilKit/Foundation/QuilLanguage.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace hivelo {

inline constexpr std::array<std::int64_t, 4> kInspectorBudgetPresetsMB = {1024, 2048, 4096, 8192};

// The samples in MiB, oldest first.
std::vector<double> inspectorSparklineValues(const std::vector<AppMemorySamplePoint>& samples);
// 1.15 × the largest value, but never below 128 MiB, so a small app's curve stays low.
double inspectorSparklineCeiling(const std::vector<double>& valuesMiB);

// The rule the inspector shows: one stored under the group's id first, else the first whose
// display name matches ignoring case.
std::optional<AppMemoryBudgetRule> inspectorBudgetRule(const std::vector<AppMemoryBudgetRule>& rules,
                                                       const AppMemoryGroup& group);

struct InspectorBudgetWrite {
    std::string groupID;
    std::string displayName;
    std::int64_t maxMemoryMB = 0;
    AppMemoryBudgetAction action = AppMemoryBudgetAction::alertOnly;

    bool operator==(const InspectorBudgetWrite&) const = default;
};
// What a preset of `megabytes` writes: it updates the shown rule (under that rule's group id, so
// no second rule for the same application appears), else adds one for the group. Browsers get
// the idle-tab freezer, everything else an alert.
InspectorBudgetWrite inspectorPresetWrite(const AppMemoryGroup& group, const std::optional<AppMemoryBudgetRule>& shown,
                                          std::int64_t megabytes);
bool isActivePreset(const std::optional<AppMemoryBudgetRule>& shown, std::int64_t megabytes);
std::string inspectorPresetLabel(std::int64_t megabytes, quil::QuilLanguage language);
// "Active: ≤ 4 GB (Alert Only)"; empty without a rule.
std::string inspectorActiveRuleText(const std::optional<AppMemoryBudgetRule>& shown, quil::QuilLanguage language);

}  // namespace hivelo
