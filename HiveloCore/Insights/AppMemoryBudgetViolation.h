#pragma once
// One budget rule whose application is over its ceiling, and whether its action runs now.
#include "HiveloCore/Insights/AppMemoryBudgetRule.h"
#include "HiveloCore/Processes/AppMemoryGroup.h"

#include <cstdint>
#include <string>

namespace hivelo {

struct AppMemoryBudgetViolation {
    std::string id;  // the rule's id
    AppMemoryBudgetRule rule;
    AppMemoryGroup group;  // a copy of the group that is over
    std::int64_t excessBytes = 0;
    bool shouldTriggerActionNow = false;

    AppMemoryBudgetViolation() = default;
    // Takes `id` from the rule and raises a negative excess to 0.
    AppMemoryBudgetViolation(AppMemoryBudgetRule rule, AppMemoryGroup group, std::int64_t excessBytes,
                             bool shouldTriggerActionNow);

    bool operator==(const AppMemoryBudgetViolation&) const = default;
};

}  // namespace hivelo
