#pragma once
// How one application group's memory moved over its kept samples, and whether it looks like a leak.
#include <cstdint>
#include <string>

namespace hivelo {

struct AppMemoryTrend {
    std::string groupID;
    double growthBytesPerMinute = 0;  // negative when memory shrank
    std::int64_t sessionPeakBytes = 0;
    std::int64_t sessionDeltaBytes = 0;  // current memory minus the oldest kept sample
    double observationMinutes = 0;       // oldest to newest kept sample
    bool isSuspectedLeak = false;

    AppMemoryTrend() = default;
    // Stores the fields unchanged.
    AppMemoryTrend(std::string groupID, double growthBytesPerMinute, std::int64_t sessionPeakBytes,
                   std::int64_t sessionDeltaBytes, double observationMinutes, bool isSuspectedLeak);

    bool operator==(const AppMemoryTrend&) const = default;

    double growthMBPerMinute() const;  // MiB per minute
};

}  // namespace hivelo
