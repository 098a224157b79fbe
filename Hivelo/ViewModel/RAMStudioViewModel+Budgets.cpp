// Per-application memory budgets: editing the rules kept in the configuration, and acting on
// the rules that a scanning tick finds exceeded.
#include "Hivelo/ViewModel/RAMStudioViewModel.h"

#include "QuilKit/Foundation/QuilByteFormatter.h"
#include "QuilKit/Foundation/QuilUnicodeText.h"
#include "platform/uuid.h"

#include <algorithm>
#include <string>
#include <utility>

namespace hivelo {

namespace {

constexpr std::string_view kBudgetCategory = "budget";

// What every message of a violation names.
struct ViolationTexts {
    // Formatted once per violation and reused in the log, toast and alert texts.
    std::string name;
    std::string memory;
    std::string limit;
};

ViolationTexts textsOf(const AppMemoryBudgetViolation& violation) {
    // The memory is the group's effective bytes and the limit is the rule's megabytes, each
    // formatted for display.
    return {violation.group.displayName, quil::QuilByteFormatter::format(violation.group.effectiveMemoryBytes()),
            DynamicLimitsProfile::formatMB(violation.rule.maxMemoryMB)};
}

}  // namespace

// Returns the first rule, in stored order, that matches either by group id or by display name
// compared case-folded, so a rule also applies to a group with another id but the same name.
// Disabled rules are returned too.
std::optional<AppMemoryBudgetRule> RAMStudioViewModel::budgetRule(const AppMemoryGroup& group) const {
    for (const auto& rule : config_.appBudgetRules) {
        if (rule.groupID == group.id || quil::unicode::caseFolded(rule.displayName) == quil::unicode::caseFolded(group.displayName))
            return rule;
    }
    return std::nullopt;
}

// Judged from the violations of the last evaluation, not from the rules, so it stays false until
// an evaluation has found the group over its limit.
bool RAMStudioViewModel::isOverBudget(const AppMemoryGroup& group) const {
    return std::any_of(activeBudgetViolations_.begin(), activeBudgetViolations_.end(),
                       [&](const AppMemoryBudgetViolation& violation) { return violation.group.id == group.id; });
}

void RAMStudioViewModel::upsertBudgetRule(const std::string& groupID, const std::string& displayName,
                                          std::int64_t maxMemoryMB, AppMemoryBudgetAction action) {
    // An id or name that is blank after trimming is ignored, with no message.
    const std::string id = quil::unicode::trimmedWhitespaceAndNewlines(groupID);
    const std::string name = quil::unicode::trimmedWhitespaceAndNewlines(displayName);
    if (id.empty() || name.empty()) return;
    // Limits below the rule minimum are raised to it; for example a request of 0 MB is stored as
    // kMinimumMaxMemoryMB.
    const std::int64_t limit = std::max(maxMemoryMB, AppMemoryBudgetRule::kMinimumMaxMemoryMB);

    HiveloConfiguration changed = config_;
    auto& rules = changed.appBudgetRules;
    // An existing rule is found by group id only; budgetRule also matches by name, but editing
    // here does not.
    auto existing = std::find_if(rules.begin(), rules.end(), [&](const AppMemoryBudgetRule& r) { return r.groupID == id; });
    if (existing != rules.end()) {
        existing->displayName = name;
        existing->maxMemoryMB = limit;
        existing->action = action;
        // Editing a rule always turns it back on, even if it was disabled.
        existing->isEnabled = true;
    } else {
        // A new rule gets a fresh UUID as its own id, separate from the group id it watches.
        rules.emplace_back(platform::newUUIDString(), id, name, limit, action, true);
    }
    setConfig(std::move(changed));

    // The stored limit, so no message names a ceiling that is not enforced.
    const std::string limitText = DynamicLimitsProfile::formatMB(limit);
    log(kBudgetCategory, "Saved RAM budget rule: " + name + " <= " + limitText + " (" + rawValue(action) + ")");
    showToast(t("RAM budget set: " + name + " ≤ " + limitText, "RAM bütçesi kaydedildi: " + name + " ≤ " + limitText),
              false);
    refreshNow();
}

// By value: the caller may pass the id of a rule that this very call replaces.
void RAMStudioViewModel::removeBudgetRule(std::string id) {
    // The name is looked up before the erase so the toast can name the rule; an unknown id shows
    // no toast, though the configuration is still set.
    std::optional<std::string> removedName;
    for (const auto& rule : config_.appBudgetRules) {
        if (rule.id == id) {
            removedName = rule.displayName;
            break;
        }
    }
    HiveloConfiguration changed = config_;
    std::erase_if(changed.appBudgetRules, [&](const AppMemoryBudgetRule& rule) { return rule.id == id; });
    setConfig(std::move(changed));

    // The removed rule's violations leave the list at once instead of waiting for the next
    // evaluation.
    std::vector<AppMemoryBudgetViolation> violations = activeBudgetViolations_;
    std::erase_if(violations, [&](const AppMemoryBudgetViolation& violation) { return violation.rule.id == id; });
    setActiveBudgetViolations(std::move(violations));

    if (removedName)
        showToast(t("Removed RAM budget rule for " + *removedName, *removedName + " RAM bütçe kuralı kaldırıldı"), false);
}

void RAMStudioViewModel::toggleBudgetRule(std::string id) {
    HiveloConfiguration changed = config_;
    auto rule = std::find_if(changed.appBudgetRules.begin(), changed.appBudgetRules.end(),
                             [&](const AppMemoryBudgetRule& r) { return r.id == id; });
    // An unknown id changes nothing and skips the refresh.
    if (rule == changed.appBudgetRules.end()) return;
    rule->isEnabled = !rule->isEnabled;
    setConfig(std::move(changed));
    refreshNow();
}

void RAMStudioViewModel::insertAlert(MemoryAlertEvent alert) {
    // Newest first; the list is cut to kAlertLimit, so when it is full the oldest alert drops off
    // the end.
    std::vector<MemoryAlertEvent> alerts = activeAlerts_;
    alerts.insert(alerts.begin(), std::move(alert));
    if (alerts.size() > kAlertLimit) alerts.resize(kAlertLimit);
    setActiveAlerts(std::move(alerts));
}

void RAMStudioViewModel::raiseBudgetAlert(const AppMemoryBudgetViolation& violation, bool noTabFrozen) {
    const ViolationTexts x = textsOf(violation);
    // noTabFrozen picks the wording for a freezeIdleTabs rule that found nothing to freeze.
    std::string detailEN = noTabFrozen ? x.name + " is at " + x.memory + " (limit " + x.limit +
                                             "); no idle renderer tabs could be frozen."
                                       : x.name + " reached " + x.memory + " (limit " + x.limit + ").";
    std::string detailTR = noTabFrozen ? x.name + " " + x.memory + " seviyesinde (limit " + x.limit +
                                             "); dondurulabilir pasif sekme bulunamadı."
                                       : x.name + " " + x.memory + " bellek kullanımına ulaştı (limit " + x.limit + ").";
    insertAlert(MemoryAlertEvent(MemoryAlertKind::appBudgetExceeded, now(), "RAM Budget Exceeded: " + x.name,
                                 "RAM Bütçesi Aşıldı: " + x.name, std::move(detailEN), std::move(detailTR)));
}

void RAMStudioViewModel::evaluateAppBudgetRules(const std::vector<AppMemoryGroup>& groups) {
    RAMStudioServices& s = *services_;
    // The engine's result is published whole for the over-budget markers; only violations flagged
    // shouldTriggerActionNow lead to an action below.
    auto violations = s.budgetEngine->evaluate(config_.appBudgetRules, groups, now());
    // The list is set and signalled only when it differs from the one shown.
    publishIfDifferent(activeBudgetViolations_, violations, &RAMStudioViewModel::activeBudgetViolationsChanged);

    for (const auto& violation : violations) {
        if (!violation.shouldTriggerActionNow) continue;
        const ViolationTexts x = textsOf(violation);
        const AppMemoryGroup& group = violation.group;
        switch (violation.rule.action) {
            case AppMemoryBudgetAction::alertOnly: raiseBudgetAlert(violation, false); break;
            case AppMemoryBudgetAction::freezeIdleTabs: {
                int frozen = 0;
                // The group supplies the rows, filtered by kBudgetRendererMinimumBytes and the
                // processes currently playing audio.
                for (const auto& row : group.freezableIdleBrowserRendererProcesses(kBudgetRendererMinimumBytes, activeAudio_)) {
                    try {
                        s.freezeService->freezePID(row.pid, row.name, group.id, group.bundleIdentifier,
                                                   row.effectiveMemoryBytes());
                        // Counted only after a freeze returns, so a row that throws is not
                        // counted.
                        ++frozen;
                    } catch (const ProcessFreezeError&) {
                        // Automatic freezes leave no trace of what could not be frozen.
                    }
                }
                // When no renderer could be frozen, an alert stands in for the action so the
                // violation is not silent.
                if (frozen == 0) {
                    raiseBudgetAlert(violation, true);
                    break;
                }
                // Reloaded only after at least one freeze, so the frozen list shows the new rows.
                reloadFrozenRecords();
                const std::string n = std::to_string(frozen);
                log(kBudgetCategory, "Budget rule froze " + n + " idle tabs in " + x.name + " (" + x.memory + " > " +
                                         x.limit + ")");
                showToast(t("Budget Guard froze " + n + " idle tabs in " + x.name + " (" + x.memory + " > " + x.limit + ")",
                            "Bütçe Koruması " + x.name + " içinde " + n + " pasif sekmeyi dondurdu (" + x.memory +
                                " > " + x.limit + ")"),
                          false);
                break;
            }
            case AppMemoryBudgetAction::autoFreezeApp: {
                FreezeOperationSummary summary;
                try {
                    summary = s.freezeService->freezeGroup(group);
                } catch (const ProcessFreezeError&) {
                    // A failing group freeze ends this rule's action without a log, toast or
                    // alert.
                    break;
                }
                // Nothing signalled means nothing was frozen, so there is no reload, log or toast.
                if (summary.signaledPIDs.empty()) break;
                reloadFrozenRecords();
                log(kBudgetCategory, "Budget rule auto-froze " + x.name + " (" + x.memory + " > " + x.limit + ")");
                showToast(t("Budget Guard auto-froze " + x.name + " (" + x.memory + " > " + x.limit + ")",
                            "Bütçe Koruması " + x.name + " uygulamasını dondurdu (" + x.memory + " > " + x.limit + ")"),
                          false);
                break;
            }
        }
    }
}

}  // namespace hivelo
