#pragma once
// The outcome of one smart offload, with memory figures from before and after the wave.
#include "HiveloCore/Support/RecordCoding.h"
#include "HiveloCore/Offload/OffloadMode.h"
#include "HiveloCore/Memory/VirtualMemorySnapshot.h"
#include "platform/dates.h"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace hivelo {

struct OffloadResult {
    std::string id;  // upper-case UUID text
    platform::dates::TimePoint timestamp{};
    OffloadMode mode = OffloadMode::balancedPulse;
    double durationSeconds = 0;
    bool stoppedEarlyByPressureGuard = false;
    bool wasCancelled = false;
    std::int64_t peakPulseBytes = 0;
    std::vector<std::string> frozenAppNames;
    std::int64_t beforeUsedBytes = 0;
    std::int64_t afterUsedBytes = 0;
    std::int64_t beforeFreeBytes = 0;
    std::int64_t afterFreeBytes = 0;
    std::int64_t beforeCompressedBytes = 0;
    std::int64_t afterCompressedBytes = 0;
    std::int64_t beforeSwapUsedBytes = 0;
    std::int64_t afterSwapUsedBytes = 0;

    OffloadResult() = default;
    OffloadResult(std::string id, platform::dates::TimePoint timestamp, OffloadMode mode, double durationSeconds,
                  bool stoppedEarlyByPressureGuard, bool wasCancelled, std::int64_t peakPulseBytes,
                  std::vector<std::string> frozenAppNames, const VirtualMemorySnapshot& before,
                  const VirtualMemorySnapshot& after);

    bool operator==(const OffloadResult&) const = default;

    // Each may be negative (a run after which more is in use, or swap was emptied).
    std::int64_t reclaimedFreeBytes() const;
    std::int64_t usedReductionBytes() const;
    std::int64_t swapDeltaBytes() const;
    std::int64_t compressedDeltaBytes() const;

    nlohmann::json toJson(JSONDateStyle style = JSONDateStyle::secondsSince2001) const;
    // Strict: every key required, "mode" one of the three raw values; unknown keys ignored.
    // Throws platform::json::DecodeError.
    static OffloadResult fromJson(const nlohmann::json& json, JSONDateStyle style = JSONDateStyle::secondsSince2001);
};

}  // namespace hivelo
