#pragma once
// The thermal and power monitor's live status ("telmar-live.json").
#include "QuilKit/Suite/QuilLiveRecordSupport.h"

#include <cstdint>
#include <optional>
#include <string>

namespace quil {

struct TelmarLiveStatus {
    LiveTimePoint timestamp{};
    std::int32_t senderPID = 0;
    double cpuTotalPercent = 0;
    double gpuTotalPercent = 0;
    double memoryUsedPercent = 0;
    std::int64_t swapUsedBytes = 0;
    std::optional<double> cpuTempCelsius{};
    std::optional<double> gpuTempCelsius{};
    std::optional<double> socTempCelsius{};
    std::optional<std::int64_t> fanMaxRPM{};
    std::optional<double> systemWatts{};
    std::int64_t healthScore = 0;
    std::string thermalState{};
    std::optional<std::int64_t> nvmeHealthPercent{};

    // The CPU's temperature, else the SoC's, else the GPU's.
    std::optional<double> headlineTempCelsius() const;

    bool isFresh(LiveTimePoint now, double maxAgeSeconds) const;

    live::Json toJson() const;                               // throws live::EncodeError
    static TelmarLiveStatus fromJson(const live::Json& json);  // strict; throws live::DecodeError

    bool operator==(const TelmarLiveStatus&) const = default;
};

}  // namespace quil
