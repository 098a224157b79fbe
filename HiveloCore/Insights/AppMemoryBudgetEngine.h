#pragma once
// Compares per-application budget rules with the current groups. Each rule's action is asked
// for at most once per cooldown; the engine acts on nothing itself.
#include "HiveloCore/Insights/AppMemoryBudgetRule.h"
#include "HiveloCore/Insights/AppMemoryBudgetViolation.h"
#include "HiveloCore/Processes/AppMemoryGroup.h"
#include "platform/dates.h"

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace hivelo {

class AppMemoryBudgetEngine {
public:
    static constexpr double kMinimumCooldownSeconds = 10;

    // Stores the larger of `cooldownSeconds` and 10.
    explicit AppMemoryBudgetEngine(double cooldownSeconds);
    AppMemoryBudgetEngine(const AppMemoryBudgetEngine&) = delete;
    AppMemoryBudgetEngine& operator=(const AppMemoryBudgetEngine&) = delete;

    double cooldownSeconds() const { return cooldownSeconds_; }

    // One violation per enabled rule whose group (by id, else by display name ignoring case)
    // is over its ceiling, largest excess first. Records the time of every rule that triggers.
    std::vector<AppMemoryBudgetViolation> evaluate(const std::vector<AppMemoryBudgetRule>& rules,
                                                   const std::vector<AppMemoryGroup>& groups,
                                                   platform::dates::TimePoint now);

private:
    std::mutex mutex_;
    std::map<std::string, platform::dates::TimePoint> lastTriggeredByRuleID_;
    const double cooldownSeconds_;
};

}  // namespace hivelo
