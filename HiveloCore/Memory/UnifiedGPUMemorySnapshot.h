#pragma once
// The GPU's share of memory in one sample, against its working-set ceiling.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

namespace hivelo {

struct UnifiedGPUMemorySnapshot {
    std::string deviceName;
    bool hasUnifiedMemory = false;
    std::int64_t recommendedMaxWorkingSetBytes = 0;
    std::int64_t allocatedSystemBytes = 0;
    std::int64_t inUseSystemBytes = 0;
    double deviceUtilizationPercent = 0;
    std::int64_t wiredLimitOverrideMB = 0;

    UnifiedGPUMemorySnapshot() = default;
    // Raises negative byte counts and a negative wired limit to 0 and clamps the utilisation
    // into 0...100 (NaN becomes 0).
    UnifiedGPUMemorySnapshot(std::string deviceName, bool hasUnifiedMemory, std::int64_t recommendedMaxWorkingSetBytes,
                             std::int64_t allocatedSystemBytes, std::int64_t inUseSystemBytes,
                             double deviceUtilizationPercent, std::int64_t wiredLimitOverrideMB);

    bool operator==(const UnifiedGPUMemorySnapshot&) const = default;

    // The wired-limit override in bytes (saturating) when set, else the recommended working set.
    std::int64_t effectiveCeilingBytes() const;
    double workingSetUtilizationPercent() const;
    double allocatedUtilizationPercent() const;
    std::int64_t headroomBytes() const;
    bool isMemorySaturated() const;

    nlohmann::json toJson() const;
    // Strict: all seven keys required; no clamping. Throws platform::json::DecodeError.
    static UnifiedGPUMemorySnapshot fromJson(const nlohmann::json& json);
};

}  // namespace hivelo
