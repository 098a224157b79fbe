/*
 * Builds lookup maps from the groups, then walks the rules in order. Each enabled rule that finds
 * its group, and sees that group over its ceiling, yields a violation. Trigger times live in a map
 * keyed by rule id, which persists across calls and is read and written only under mutex_. A
 * violation's action flag needs both an expired cooldown and actionMayRun's guards to pass for
 * that group.
 */
#include "HiveloCore/Insights/AppMemoryBudgetEngine.h"

#include "HiveloCore/Support/SaturatingArithmetic.h"
#include "QuilKit/Foundation/QuilUnicodeText.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <unordered_map>

namespace hivelo {
namespace {

// alertOnly always passes. freezeIdleTabs needs an unprotected browser group. autoFreezeApp needs
// at least one pid and every listed guard clear.
bool actionMayRun(AppMemoryBudgetAction action, const AppMemoryGroup& group) {
    switch (action) {
    case AppMemoryBudgetAction::alertOnly: return true;
    case AppMemoryBudgetAction::freezeIdleTabs: return !group.isProtected && group.isBrowserApp();
    case AppMemoryBudgetAction::autoFreezeApp:
        return !group.isProtected && !group.isFrontmost && !group.pids.empty() && !group.isWhitelisted &&
               !group.isPlayingAudio && !group.isUsingMicrophone && !group.isActiveBackgroundWork &&
               !group.isFrozenByHivelo && !group.isAnyProcessStopped;
    }
    return false;
}

}  // namespace

// Example: 5 seconds is stored as 10, and 30 stays 30.
AppMemoryBudgetEngine::AppMemoryBudgetEngine(double cooldownSeconds)
    // NaN counts as the minimum.
    : cooldownSeconds_(cooldownSeconds >= kMinimumCooldownSeconds ? cooldownSeconds : kMinimumCooldownSeconds) {}

std::vector<AppMemoryBudgetViolation> AppMemoryBudgetEngine::evaluate(const std::vector<AppMemoryBudgetRule>& rules,
                                                                      const std::vector<AppMemoryGroup>& groups,
                                                                      platform::dates::TimePoint now) {
    // With nothing to compare, the cooldown map is left untouched.
    if (rules.empty() || groups.empty()) return {};

    std::unordered_map<std::string, const AppMemoryGroup*> byID;
    std::unordered_map<std::string, const AppMemoryGroup*> byName;
    for (const auto& group : groups) {
        // try_emplace keeps the first group when ids or folded names repeat.
        byID.try_emplace(group.id, &group);
        byName.try_emplace(quil::unicode::caseFolded(group.displayName), &group);
    }

    std::vector<AppMemoryBudgetViolation> violations;
    for (const auto& rule : rules) {
        if (!rule.isEnabled) continue;
        const AppMemoryGroup* group = nullptr;
        // An id match wins even when another group has the same display name.
        if (auto it = byID.find(rule.groupID); it != byID.end()) group = it->second;
        else if (auto named = byName.find(quil::unicode::caseFolded(rule.displayName)); named != byName.end())
            group = named->second;
        if (!group) continue;

        const std::int64_t limit = rule.maxMemoryBytes();
        const std::int64_t current = group->effectiveMemoryBytes();
        // Memory exactly at the ceiling is not a violation.
        if (current <= limit) continue;

        bool triggered = false;
        {
            std::lock_guard lock(mutex_);
            auto it = lastTriggeredByRuleID_.find(rule.id);
            // A recorded time in the future counts as inside the cooldown.
            triggered = it == lastTriggeredByRuleID_.end() ||
                        !(std::chrono::duration<double>(now - it->second).count() < cooldownSeconds_);
            // The time is stored even when actionMayRun then says no, so a blocked action still
            // starts a new cooldown.
            if (triggered) lastTriggeredByRuleID_[rule.id] = now;
        }
        violations.emplace_back(rule, *group, saturatingSubtract(current, limit),
                                triggered && actionMayRun(rule.action, *group));
    }
    // Stable sort, so rules with equal excess keep their input order.
    std::stable_sort(violations.begin(), violations.end(),
                     [](const auto& a, const auto& b) { return a.excessBytes > b.excessBytes; });
    return violations;
}

}  // namespace hivelo
