/*
 * Builds a group's memory trend from figures computed elsewhere, and converts its growth rate to
 * MiB.
 */
#include "HiveloCore/Insights/AppMemoryTrend.h"

#include "HiveloCore/Support/SaturatingArithmetic.h"

#include <utility>

namespace hivelo {

AppMemoryTrend::AppMemoryTrend(std::string groupID, double growthBytesPerMinute, std::int64_t sessionPeakBytes,
                               std::int64_t sessionDeltaBytes, double observationMinutes, bool isSuspectedLeak)
    : groupID(std::move(groupID)),
      growthBytesPerMinute(growthBytesPerMinute),
      sessionPeakBytes(sessionPeakBytes),
      sessionDeltaBytes(sessionDeltaBytes),
      observationMinutes(observationMinutes),
      isSuspectedLeak(isSuspectedLeak) {}

double AppMemoryTrend::growthMBPerMinute() const {
    // Example: 3,145,728 bytes per minute gives 3.0; a negative rate stays negative.
    return growthBytesPerMinute / static_cast<double>(kBytesPerMiB);
}

}  // namespace hivelo
