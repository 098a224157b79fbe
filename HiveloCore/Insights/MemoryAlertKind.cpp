#include "HiveloCore/Insights/MemoryAlertKind.h"
#include "HiveloCore/Support/RecordCoding.h"

namespace hivelo {

namespace {
const char* rawOf(MemoryAlertKind kind) {
    static const char* const table[] = {"criticalPressure", "lowSSDSwapSpace", "suspectedMemoryLeak",
                                        "swapThrashing", "appBudgetExceeded"};
    return table[static_cast<int>(kind)];
}
}  // namespace

std::string rawValue(MemoryAlertKind kind) { return rawOf(kind); }

std::optional<MemoryAlertKind> memoryAlertKindFromRawValue(std::string_view raw) {
    return caseWithRawValue(kAllMemoryAlertKinds, raw, [](MemoryAlertKind kind) { return rawOf(kind); });
}

nlohmann::json toJson(MemoryAlertKind kind) { return rawValue(kind); }

std::optional<MemoryAlertKind> memoryAlertKindFromJson(const nlohmann::json& value) {
    if (!value.is_string()) return std::nullopt;
    return memoryAlertKindFromRawValue(value.get<std::string>());
}

}  // namespace hivelo
