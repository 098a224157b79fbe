#pragma once
// The automatic idle-application freezer's rule, kept in the configuration.
#include <cstdint>
#include <nlohmann/json.hpp>

namespace hivelo {

struct AutoFreezeRuleSettings {
    bool isEnabled = false;
    bool autoThawOnFocus = true;
    double triggerUsedPercent = 82.0;
    bool triggerOnWarningPressure = true;
    std::int64_t minIdleMinutes = 10;
    std::int64_t minAppMemoryMB = 512;
    std::int64_t maxConcurrentFrozenApps = 6;
    bool protectActiveAudioApps = true;
    bool protectHighCPUAndDiskApps = true;
    double highCPUGuardThresholdPercent = 15.0;

    bool operator==(const AutoFreezeRuleSettings&) const = default;

    // Writes all ten keys.
    nlohmann::json toJson() const;
    // Lenient: a missing, null or unreadable key takes its default; values are not range-checked.
    // A value that is not an object gives the whole default rule.
    static AutoFreezeRuleSettings fromJson(const nlohmann::json& json);
};

}  // namespace hivelo
