/*
 * Holds the result of comparing a baseline with a later sample; the constructor's only rule is
 * clamping the elapsed time, and every other value is stored as given.
 */
#include "HiveloCore/Insights/MemoryDiffReport.h"

#include <utility>

namespace hivelo {

// The test elapsedSeconds >= 0 is true only for real non-negative values, so -3.5 becomes 0 while
// 0 and 12.0 pass through; deltas may be negative, and the row lists are moved in.
MemoryDiffReport::MemoryDiffReport(platform::dates::TimePoint baselineTimestamp, platform::dates::TimePoint comparedAt,
                                   double elapsedSeconds, std::int64_t physicalUsedDeltaBytes,
                                   std::int64_t compressedDeltaBytes, std::int64_t swapUsedDeltaBytes,
                                   std::int64_t gpuInUseDeltaBytes, std::vector<AppMemoryDiffRow> topGrowers,
                                   std::vector<AppMemoryDiffRow> topShrinkers, std::int64_t newAppsCount,
                                   std::int64_t exitedAppsCount)
    : baselineTimestamp(baselineTimestamp),
      comparedAt(comparedAt),
      elapsedSeconds(elapsedSeconds >= 0 ? elapsedSeconds : 0),  // NaN fails the test too
      physicalUsedDeltaBytes(physicalUsedDeltaBytes),
      compressedDeltaBytes(compressedDeltaBytes),
      swapUsedDeltaBytes(swapUsedDeltaBytes),
      gpuInUseDeltaBytes(gpuInUseDeltaBytes),
      topGrowers(std::move(topGrowers)),
      topShrinkers(std::move(topShrinkers)),
      newAppsCount(newAppsCount),
      exitedAppsCount(exitedAppsCount) {}

}  // namespace hivelo
