#pragma once
// The disk lab's form values, kept in the configuration.
#include "HiveloCore/Storage/PoolAllocationMode.h"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

namespace hivelo {

struct DiskLabPreferences {
    std::string selectedSubTabRaw = "virtualDisks";
    std::string sparseDiskName = "QuilWorkspace";
    std::int64_t sparseDiskSizeGB = 32;
    std::string poolName = "QuilPool";
    std::int64_t poolSizeMB = 32768;
    PoolAllocationMode poolAllocationMode = PoolAllocationMode::sparse;
    std::int64_t stressWriteMB = 1024;
    std::int64_t benchmarkSampleMB = 128;
    std::string ramDiskName = "QuilScratch";
    std::int64_t ramDiskSizeMB = 2048;

    bool operator==(const DiskLabPreferences&) const = default;

    // Writes all ten keys.
    nlohmann::json toJson() const;
    // Lenient like AutoFreezeRuleSettings; an unknown allocation mode reads as sparse.
    static DiskLabPreferences fromJson(const nlohmann::json& json);
};

}  // namespace hivelo
