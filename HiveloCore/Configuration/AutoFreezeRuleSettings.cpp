#include "HiveloCore/Configuration/AutoFreezeRuleSettings.h"

#include "platform/json.h"

namespace hivelo {

using platform::json::value;

nlohmann::json AutoFreezeRuleSettings::toJson() const {
    return {{"isEnabled", isEnabled},
            {"autoThawOnFocus", autoThawOnFocus},
            {"triggerUsedPercent", triggerUsedPercent},
            {"triggerOnWarningPressure", triggerOnWarningPressure},
            {"minIdleMinutes", minIdleMinutes},
            {"minAppMemoryMB", minAppMemoryMB},
            {"maxConcurrentFrozenApps", maxConcurrentFrozenApps},
            {"protectActiveAudioApps", protectActiveAudioApps},
            {"protectHighCPUAndDiskApps", protectHighCPUAndDiskApps},
            {"highCPUGuardThresholdPercent", highCPUGuardThresholdPercent}};
}

AutoFreezeRuleSettings AutoFreezeRuleSettings::fromJson(const nlohmann::json& json) {
    AutoFreezeRuleSettings d;
    if (!json.is_object()) return d;
    AutoFreezeRuleSettings r;
    r.isEnabled = value<bool>(json, "isEnabled", d.isEnabled);
    r.autoThawOnFocus = value<bool>(json, "autoThawOnFocus", d.autoThawOnFocus);
    r.triggerUsedPercent = value<double>(json, "triggerUsedPercent", d.triggerUsedPercent);
    r.triggerOnWarningPressure = value<bool>(json, "triggerOnWarningPressure", d.triggerOnWarningPressure);
    r.minIdleMinutes = value<std::int64_t>(json, "minIdleMinutes", d.minIdleMinutes);
    r.minAppMemoryMB = value<std::int64_t>(json, "minAppMemoryMB", d.minAppMemoryMB);
    r.maxConcurrentFrozenApps = value<std::int64_t>(json, "maxConcurrentFrozenApps", d.maxConcurrentFrozenApps);
    r.protectActiveAudioApps = value<bool>(json, "protectActiveAudioApps", d.protectActiveAudioApps);
    r.protectHighCPUAndDiskApps = value<bool>(json, "protectHighCPUAndDiskApps", d.protectHighCPUAndDiskApps);
    r.highCPUGuardThresholdPercent =
        value<double>(json, "highCPUGuardThresholdPercent", d.highCPUGuardThresholdPercent);
    return r;
}

}  // namespace hivelo
