/*
 * Builds a violation. `id` is declared before `rule`, so it copies rule.id before the rule is
 * moved in.
 */
#include "HiveloCore/Insights/AppMemoryBudgetViolation.h"

#include <algorithm>

namespace hivelo {

AppMemoryBudgetViolation::AppMemoryBudgetViolation(AppMemoryBudgetRule rule, AppMemoryGroup group,
                                                   std::int64_t excessBytes, bool shouldTriggerActionNow)
    : id(rule.id),
      rule(std::move(rule)),
      group(std::move(group)),
      excessBytes(std::max<std::int64_t>(excessBytes, 0)),
      shouldTriggerActionNow(shouldTriggerActionNow) {}

}  // namespace hivelo
