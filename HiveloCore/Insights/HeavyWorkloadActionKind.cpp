/*
 * Converts heavy-workload action kinds to and from raw strings and JSON through the header's
 * kHeavyWorkloadActionKindRawValues table. Unlike the fit and budget enums, this one has no
 * display titles.
 */
#include "HiveloCore/Insights/HeavyWorkloadActionKind.h"

#include "HiveloCore/Support/RecordCoding.h"

namespace hivelo {

std::string rawValue(HeavyWorkloadActionKind kind) {
    return std::string(kHeavyWorkloadActionKindRawValues.rawValue(kind));
}

std::optional<HeavyWorkloadActionKind> heavyWorkloadActionKindFromRawValue(std::string_view raw) {
    return kHeavyWorkloadActionKindRawValues.fromRawValue(raw);
}

nlohmann::json toJson(HeavyWorkloadActionKind kind) { return platform::json::encodeRawValue(kind); }

std::optional<HeavyWorkloadActionKind> heavyWorkloadActionKindFromJson(const nlohmann::json& value) {
    return platform::json::decodeRawValue<HeavyWorkloadActionKind>(value);
}

}  // namespace hivelo
