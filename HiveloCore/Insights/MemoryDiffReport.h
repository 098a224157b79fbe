#pragma once
// The outcome of comparing a memory baseline with a later sample.
#include "HiveloCore/Insights/AppMemoryDiffRow.h"
#include "platform/dates.h"

#include <cstdint>
#include <vector>

namespace hivelo {

struct MemoryDiffReport {
    platform::dates::TimePoint baselineTimestamp{};
    platform::dates::TimePoint comparedAt{};
    double elapsedSeconds = 0;  // never below 0
    std::int64_t physicalUsedDeltaBytes = 0;
    std::int64_t compressedDeltaBytes = 0;
    std::int64_t swapUsedDeltaBytes = 0;
    std::int64_t gpuInUseDeltaBytes = 0;
    std::vector<AppMemoryDiffRow> topGrowers;    // biggest growth first
    std::vector<AppMemoryDiffRow> topShrinkers;  // biggest shrink first
    std::int64_t newAppsCount = 0;
    std::int64_t exitedAppsCount = 0;

    MemoryDiffReport() = default;
    // Stores an elapsed time that is negative or not a number as 0, everything else unchanged.
    MemoryDiffReport(platform::dates::TimePoint baselineTimestamp, platform::dates::TimePoint comparedAt,
                     double elapsedSeconds, std::int64_t physicalUsedDeltaBytes, std::int64_t compressedDeltaBytes,
                     std::int64_t swapUsedDeltaBytes, std::int64_t gpuInUseDeltaBytes,
                     std::vector<AppMemoryDiffRow> topGrowers, std::vector<AppMemoryDiffRow> topShrinkers,
                     std::int64_t newAppsCount, std::int64_t exitedAppsCount);

    bool operator==(const MemoryDiffReport&) const = default;
};

}  // namespace hivelo
