/*
 * Computes what the app memory inspector shows, apart from any widget: sparkline values in MiB
 * with a ceiling, the budget rule shown for a group, the rule a preset writes, and the preset and
 * active-rule labels. Every function is pure and reads only its arguments.
 */
#include "Hivelo/Screens/Freezer/AppInspectorFigures.h"

#include "HiveloCore/Memory/DynamicLimitsProfile.h"
#include "QuilKit/Foundation/QuilText.h"
#include "QuilKit/Foundation/QuilUnicodeText.h"

#include <algorithm>

namespace hivelo {
namespace {

constexpr double kBytesPerMiB = 1'048'576;
constexpr double kCeilingHeadroom = 1.15;
constexpr double kCeilingFloorMiB = 128;

}  // namespace

std::vector<double> inspectorSparklineValues(const std::vector<AppMemorySamplePoint>& samples) {
    std::vector<double> values;
    values.reserve(samples.size());
    // A sample of 2,147,483,648 bytes becomes 2048.0 MiB.
    for (const auto& sample : samples) values.push_back(static_cast<double>(sample.bytes) / kBytesPerMiB);
    return values;
}

double inspectorSparklineCeiling(const std::vector<double>& valuesMiB) {
    double largest = 0;
    for (double value : valuesMiB) largest = std::max(largest, value);
    // A largest value of 1000 MiB gives 1150; 50 MiB gives 57.5, raised to 128; an empty list also
    // gives 128.
    return std::max(largest * kCeilingHeadroom, kCeilingFloorMiB);
}

std::optional<AppMemoryBudgetRule> inspectorBudgetRule(const std::vector<AppMemoryBudgetRule>& rules,
                                                       const AppMemoryGroup& group) {
    // A full pass for an id match runs before any name check, so an id match wins even over an
    // earlier rule whose name matches.
    for (const auto& rule : rules)
        if (rule.groupID == group.id) return rule;
    const std::string name = quil::unicode::caseFolded(group.displayName);
    for (const auto& rule : rules)
        if (quil::unicode::caseFolded(rule.displayName) == name) return rule;
    return std::nullopt;
}

InspectorBudgetWrite inspectorPresetWrite(const AppMemoryGroup& group, const std::optional<AppMemoryBudgetRule>& shown,
                                          std::int64_t megabytes) {
    // Keeping the shown rule's id updates a rule found by name instead of adding a second one
    // under the group's id.
    return {shown ? shown->groupID : group.id, group.displayName, megabytes,
            group.isBrowserApp() ? AppMemoryBudgetAction::freezeIdleTabs : AppMemoryBudgetAction::alertOnly};
}

bool isActivePreset(const std::optional<AppMemoryBudgetRule>& shown, std::int64_t megabytes) {
    // False without a rule; otherwise the preset is active only when its megabytes equal the
    // rule's cap exactly.
    return shown && shown->maxMemoryMB == megabytes;
}

std::string inspectorPresetLabel(std::int64_t megabytes, quil::QuilLanguage language) {
    const std::string size = DynamicLimitsProfile::formatMB(megabytes);
    return quil::quilText("Cap " + size, size + " Sınırla", std::nullopt, language);
}

std::string inspectorActiveRuleText(const std::optional<AppMemoryBudgetRule>& shown, quil::QuilLanguage language) {
    if (!shown) return {};
    const std::string size = DynamicLimitsProfile::formatMB(shown->maxMemoryMB);
    // The action's title comes in English or Turkish to match the sentence around it.
    return quil::quilText("Active: ≤ " + size + " (" + titleEN(shown->action) + ")",
                          "Aktif: ≤ " + size + " (" + titleTR(shown->action) + ")", std::nullopt, language);
}

}  // namespace hivelo
