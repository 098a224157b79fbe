#include "HiveloCore/Insights/HeavyWorkloadActionKind.h"

#include "HiveloCore/Support/RecordCoding.h"

namespace hivelo {

namespace {
const char* rawOf(HeavyWorkloadActionKind kind) {
    static const char* const table[] = {"copyCommand", "freezeBrowserTabs", "openHulvane", "openDiskLab",
                                        "openAppFreezer"};
    return table[static_cast<int>(kind)];
}
}  // namespace

std::string rawValue(HeavyWorkloadActionKind kind) { return rawOf(kind); }

std::optional<HeavyWorkloadActionKind> heavyWorkloadActionKindFromRawValue(std::string_view raw) {
    return caseWithRawValue(kAllHeavyWorkloadActionKinds, raw, rawOf);
}

nlohmann::json toJson(HeavyWorkloadActionKind kind) { return rawValue(kind); }

std::optional<HeavyWorkloadActionKind> heavyWorkloadActionKindFromJson(const nlohmann::json& value) {
    if (!value.is_string()) return std::nullopt;
    return heavyWorkloadActionKindFromRawValue(value.get<std::string>());
}

}  // namespace hivelo
