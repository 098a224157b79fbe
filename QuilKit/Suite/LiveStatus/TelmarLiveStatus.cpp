/*
 * Maps the system monitor's load, temperature, fan and power readings to JSON through one field
 * table. It has no constructor, so members are stored exactly as they are set or decoded.
 */
#include "QuilKit/Suite/LiveStatus/TelmarLiveStatus.h"

namespace quil {

namespace {
using platform::json::field;
using platform::json::recordCoding;
using platform::json::Rule;

constexpr auto kCoding = recordCoding<TelmarLiveStatus>(Rule::required,
    field("timestamp", &TelmarLiveStatus::timestamp),
    field("senderPID", &TelmarLiveStatus::senderPID),
    field("cpuTotalPercent", &TelmarLiveStatus::cpuTotalPercent),
    field("gpuTotalPercent", &TelmarLiveStatus::gpuTotalPercent),
    field("memoryUsedPercent", &TelmarLiveStatus::memoryUsedPercent),
    field("swapUsedBytes", &TelmarLiveStatus::swapUsedBytes),
    field("cpuTempCelsius", &TelmarLiveStatus::cpuTempCelsius),
    field("gpuTempCelsius", &TelmarLiveStatus::gpuTempCelsius),
    field("socTempCelsius", &TelmarLiveStatus::socTempCelsius),
    field("fanMaxRPM", &TelmarLiveStatus::fanMaxRPM),
    field("systemWatts", &TelmarLiveStatus::systemWatts),
    field("healthScore", &TelmarLiveStatus::healthScore),
    field("thermalState", &TelmarLiveStatus::thermalState),
    field("nvmeHealthPercent", &TelmarLiveStatus::nvmeHealthPercent));
}  // namespace

std::optional<double> TelmarLiveStatus::headlineTempCelsius() const {
    // Chooses by presence, not by value, so a present CPU reading of 0.0 still wins. For example,
    // CPU absent, SoC 48.5 and GPU 52 give 48.5, and all three absent give an empty optional.
    if (cpuTempCelsius) return cpuTempCelsius;
    if (socTempCelsius) return socTempCelsius;
    return gpuTempCelsius;
}

// Delegates to the shared live helper with this record's timestamp and sender PID.
bool TelmarLiveStatus::isFresh(LiveTimePoint now, double maxAgeSeconds) const {
    return live::isFresh(timestamp, senderPID, now, maxAgeSeconds);
}

live::Json TelmarLiveStatus::toJson() const { return kCoding.encode(*this, live::kContext); }

TelmarLiveStatus TelmarLiveStatus::fromJson(const live::Json& json) {
    return kCoding.decode(json, live::kContext);
}

}  // namespace quil
