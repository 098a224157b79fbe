/*
 * Gives each budget action its raw string, its EN and TR titles and its JSON value. Unlike the
 * fit-status enum, it has no JSON decoder. Titles are looked up by the case's integer value in a
 * local table.
 */
#include "HiveloCore/Insights/AppMemoryBudgetAction.h"
#include "HiveloCore/Support/RecordCoding.h"

namespace hivelo {

namespace {
const CaseTexts& textsOf(AppMemoryBudgetAction action) {
    // Three rows in enum order: autoFreezeApp, value 2, takes the third.
    static const CaseTexts table[] = {
        {"Alert Only", "Yalnızca Uyar"},
        {"Auto-Freeze Idle Tabs", "Pasif Sekmeleri Dondur"},
        {"Auto-Freeze App (Safe)", "Uygulamayı Dondur (Güvenli)"},
    };
    return table[static_cast<int>(action)];
}
}  // namespace

std::string rawValue(AppMemoryBudgetAction action) {
    return std::string(kAppMemoryBudgetActionRawValues.rawValue(action));
}

std::optional<AppMemoryBudgetAction> appMemoryBudgetActionFromRawValue(std::string_view raw) {
    return kAppMemoryBudgetActionRawValues.fromRawValue(raw);
}

std::string titleEN(AppMemoryBudgetAction action) { return textsOf(action).titleEN; }
std::string titleTR(AppMemoryBudgetAction action) { return textsOf(action).titleTR; }

nlohmann::json toJson(AppMemoryBudgetAction action) { return platform::json::encodeRawValue(action); }

}  // namespace hivelo
