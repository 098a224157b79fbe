#include "HiveloCore/Storage/PoolAllocationMode.h"
#include "HiveloCore/Support/RecordCoding.h"

namespace hivelo {

std::string rawValue(PoolAllocationMode mode) {
    return mode == PoolAllocationMode::preallocated ? "preallocated" : "sparse";
}

std::optional<PoolAllocationMode> poolAllocationModeFromRawValue(std::string_view raw) {
    return caseWithRawValue(kAllPoolAllocationModes, raw, [](PoolAllocationMode mode) { return rawValue(mode); });
}

std::string titleEN(PoolAllocationMode mode) {
    return mode == PoolAllocationMode::preallocated ? "Pre-Allocated (Reserved)" : "Sparse (On-Demand)";
}

std::string titleTR(PoolAllocationMode mode) {
    return mode == PoolAllocationMode::preallocated ? "Fiziksel Rezerve" : "Sparse (İsteğe Bağlı)";
}

nlohmann::json toJson(PoolAllocationMode mode) { return rawValue(mode); }

std::optional<PoolAllocationMode> poolAllocationModeFromJson(const nlohmann::json& value) {
    if (!value.is_string()) return std::nullopt;
    return poolAllocationModeFromRawValue(value.get<std::string>());
}

}  // namespace hivelo
