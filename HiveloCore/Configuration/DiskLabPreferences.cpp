#include "HiveloCore/Configuration/DiskLabPreferences.h"

#include "platform/json.h"

namespace hivelo {

using platform::json::value;

nlohmann::json DiskLabPreferences::toJson() const {
    return {{"selectedSubTabRaw", selectedSubTabRaw},
            {"sparseDiskName", sparseDiskName},
            {"sparseDiskSizeGB", sparseDiskSizeGB},
            {"poolName", poolName},
            {"poolSizeMB", poolSizeMB},
            {"poolAllocationMode", hivelo::toJson(poolAllocationMode)},
            {"stressWriteMB", stressWriteMB},
            {"benchmarkSampleMB", benchmarkSampleMB},
            {"ramDiskName", ramDiskName},
            {"ramDiskSizeMB", ramDiskSizeMB}};
}

DiskLabPreferences DiskLabPreferences::fromJson(const nlohmann::json& json) {
    DiskLabPreferences d;
    if (!json.is_object()) return d;
    DiskLabPreferences r;
    r.selectedSubTabRaw = value<std::string>(json, "selectedSubTabRaw", d.selectedSubTabRaw);
    r.sparseDiskName = value<std::string>(json, "sparseDiskName", d.sparseDiskName);
    r.sparseDiskSizeGB = value<std::int64_t>(json, "sparseDiskSizeGB", d.sparseDiskSizeGB);
    r.poolName = value<std::string>(json, "poolName", d.poolName);
    r.poolSizeMB = value<std::int64_t>(json, "poolSizeMB", d.poolSizeMB);
    if (auto it = json.find("poolAllocationMode"); it != json.end())
        r.poolAllocationMode = poolAllocationModeFromJson(*it).value_or(d.poolAllocationMode);
    r.stressWriteMB = value<std::int64_t>(json, "stressWriteMB", d.stressWriteMB);
    r.benchmarkSampleMB = value<std::int64_t>(json, "benchmarkSampleMB", d.benchmarkSampleMB);
    r.ramDiskName = value<std::string>(json, "ramDiskName", d.ramDiskName);
    r.ramDiskSizeMB = value<std::int64_t>(json, "ramDiskSizeMB", d.ramDiskSizeMB);
    return r;
}

}  // namespace hivelo
