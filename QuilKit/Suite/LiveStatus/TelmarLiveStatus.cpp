#include "QuilKit/Suite/LiveStatus/TelmarLiveStatus.h"

namespace quil {

using platform::json::require;

std::optional<double> TelmarLiveStatus::headlineTempCelsius() const {
    if (cpuTempCelsius) return cpuTempCelsius;
    if (socTempCelsius) return socTempCelsius;
    return gpuTempCelsius;
}

bool TelmarLiveStatus::isFresh(LiveTimePoint now, double maxAgeSeconds) const {
    return live::isFresh(timestamp, senderPID, now, maxAgeSeconds);
}

live::Json TelmarLiveStatus::toJson() const {
    live::Json json{
        {"timestamp", live::encodeDate(timestamp)},
        {"senderPID", senderPID},
        {"cpuTotalPercent", live::finite(cpuTotalPercent, "cpuTotalPercent")},
        {"gpuTotalPercent", live::finite(gpuTotalPercent, "gpuTotalPercent")},
        {"memoryUsedPercent", live::finite(memoryUsedPercent, "memoryUsedPercent")},
        {"swapUsedBytes", swapUsedBytes},
        {"healthScore", healthScore},
        {"thermalState", thermalState},
    };
    live::putOptional(json, "cpuTempCelsius", live::finite(cpuTempCelsius, "cpuTempCelsius"));
    live::putOptional(json, "gpuTempCelsius", live::finite(gpuTempCelsius, "gpuTempCelsius"));
    live::putOptional(json, "socTempCelsius", live::finite(socTempCelsius, "socTempCelsius"));
    live::putOptional(json, "fanMaxRPM", fanMaxRPM);
    live::putOptional(json, "systemWatts", live::finite(systemWatts, "systemWatts"));
    live::putOptional(json, "nvmeHealthPercent", nvmeHealthPercent);
    return json;
}

TelmarLiveStatus TelmarLiveStatus::fromJson(const live::Json& json) {
    live::requireObject(json);
    TelmarLiveStatus s;
    s.timestamp = live::requireDate(json, "timestamp");
    s.senderPID = require<std::int32_t>(json, "senderPID");
    s.cpuTotalPercent = require<double>(json, "cpuTotalPercent");
    s.gpuTotalPercent = require<double>(json, "gpuTotalPercent");
    s.memoryUsedPercent = require<double>(json, "memoryUsedPercent");
    s.swapUsedBytes = require<std::int64_t>(json, "swapUsedBytes");
    s.cpuTempCelsius = live::optionalTyped<double>(json, "cpuTempCelsius");
    s.gpuTempCelsius = live::optionalTyped<double>(json, "gpuTempCelsius");
    s.socTempCelsius = live::optionalTyped<double>(json, "socTempCelsius");
    s.fanMaxRPM = live::optionalTyped<std::int64_t>(json, "fanMaxRPM");
    s.systemWatts = live::optionalTyped<double>(json, "systemWatts");
    s.healthScore = require<std::int64_t>(json, "healthScore");
    s.thermalState = require<std::string>(json, "thermalState");
    s.nvmeHealthPercent = live::optionalTyped<std::int64_t>(json, "nvmeHealthPercent");
    return s;
}

}  // namespace quil
