/*
 * Converts alert kinds to and from their raw case names and JSON, each function delegating to the
 * one raw-value table declared with the enum.
 */
#include "HiveloCore/Insights/MemoryAlertKind.h"
#include "HiveloCore/Support/RecordCoding.h"

namespace hivelo {

// Copies the table's view of the name into an owned string.
std::string rawValue(MemoryAlertKind kind) { return std::string(kMemoryAlertKindRawValues.rawValue(kind)); }

std::optional<MemoryAlertKind> memoryAlertKindFromRawValue(std::string_view raw) {
    return kMemoryAlertKindRawValues.fromRawValue(raw);
}

nlohmann::json toJson(MemoryAlertKind kind) { return platform::json::encodeRawValue(kind); }

std::optional<MemoryAlertKind> memoryAlertKindFromJson(const nlohmann::json& value) {
    return platform::json::decodeRawValue<MemoryAlertKind>(value);
}

}  // namespace hivelo
