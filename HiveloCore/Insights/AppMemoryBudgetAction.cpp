#include "HiveloCore/Insights/AppMemoryBudgetAction.h"
#include "HiveloCore/Support/RecordCoding.h"

namespace hivelo {

namespace {
const CaseTexts& textsOf(AppMemoryBudgetAction action) {
    static const CaseTexts table[] = {
        {"alertOnly", "Alert Only", "Yalnızca Uyar"},
        {"freezeIdleTabs", "Auto-Freeze Idle Tabs", "Pasif Sekmeleri Dondur"},
        {"autoFreezeApp", "Auto-Freeze App (Safe)", "Uygulamayı Dondur (Güvenli)"},
    };
    return table[static_cast<int>(action)];
}
}  // namespace

std::string rawValue(AppMemoryBudgetAction action) { return textsOf(action).raw; }

std::optional<AppMemoryBudgetAction> appMemoryBudgetActionFromRawValue(std::string_view raw) {
    return caseWithRawValue(kAllAppMemoryBudgetActions, raw, [](AppMemoryBudgetAction action) { return textsOf(action).raw; });
}

std::string titleEN(AppMemoryBudgetAction action) { return textsOf(action).titleEN; }
std::string titleTR(AppMemoryBudgetAction action) { return textsOf(action).titleTR; }

nlohmann::json toJson(AppMemoryBudgetAction action) { return rawValue(action); }

}  // namespace hivelo
