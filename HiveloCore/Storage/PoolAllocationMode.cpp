/*
 * Maps the allocation mode to its stored string and JSON value and gives display titles in English
 * and Turkish; JSON goes through the same raw-value table as the string form.
 */
#include "HiveloCore/Storage/PoolAllocationMode.h"
#include "HiveloCore/Support/RecordCoding.h"

namespace hivelo {

std::string rawValue(PoolAllocationMode mode) { return std::string(kPoolAllocationModeRawValues.rawValue(mode)); }

std::optional<PoolAllocationMode> poolAllocationModeFromRawValue(std::string_view raw) {
    return kPoolAllocationModeRawValues.fromRawValue(raw);
}

std::string titleEN(PoolAllocationMode mode) {
    // Every value other than preallocated gets the sparse title, which is the only other case
    // today.
    return mode == PoolAllocationMode::preallocated ? "Pre-Allocated (Reserved)" : "Sparse (On-Demand)";
}

std::string titleTR(PoolAllocationMode mode) {
    return mode == PoolAllocationMode::preallocated ? "Fiziksel Rezerve" : "Sparse (İsteğe Bağlı)";
}

// Writes the raw string, so a saved file holds "sparse" or "preallocated".
nlohmann::json toJson(PoolAllocationMode mode) { return platform::json::encodeRawValue(mode); }

std::optional<PoolAllocationMode> poolAllocationModeFromJson(const nlohmann::json& value) {
    // A JSON value that is not one of the raw strings yields none instead of throwing.
    return platform::json::decodeRawValue<PoolAllocationMode>(value);
}

}  // namespace hivelo
