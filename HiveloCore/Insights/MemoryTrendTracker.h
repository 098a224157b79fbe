#pragma once
// Follows each application group's memory across sample ticks and says whether it keeps growing.
// Histories live only in memory: they start empty at every launch, and a group that drops out of
// one scan starts afresh when it returns.
#include "HiveloCore/Processes/AppMemoryGroup.h"
#include "HiveloCore/Insights/AppMemorySamplePoint.h"
#include "HiveloCore/Insights/AppMemoryTrend.h"
#include "platform/dates.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace hivelo {

class MemoryTrendTracker {
public:
    static constexpr std::int64_t kMaxSamplesPerGroup = 60;
    static constexpr double kMinimumGrowthSpanMinutes = 0.25;
    static constexpr std::size_t kRiseWindowSamples = 8;
    static constexpr std::int64_t kRiseStepBytes = 2'000'000;  // a rise is a step above this
    static constexpr std::size_t kLeakMinimumIntervals = 3;
    static constexpr double kLeakMinimumMinutes = 1.5;
    static constexpr std::int64_t kLeakMinimumDeltaBytes = 150'000'000;
    static constexpr double kLeakMinimumGrowthBytesPerMinute = 15'000'000;
    static constexpr double kLeakMinimumRiseShare = 0.65;

    // The spacing is kept as given; the application passes 10 s.
    explicit MemoryTrendTracker(double minSampleSpacingSeconds);
    MemoryTrendTracker(const MemoryTrendTracker&) = delete;
    MemoryTrendTracker& operator=(const MemoryTrendTracker&) = delete;

    // Updates the histories of the given groups, forgets every other group, and returns one trend
    // per group identifier in the list.
    std::map<std::string, AppMemoryTrend> record(const std::vector<AppMemoryGroup>& groups,
                                                 platform::dates::TimePoint now);
    // Oldest first; empty for a group without history.
    std::vector<AppMemorySamplePoint> sampleHistory(const std::string& groupID) const;

private:
    struct GroupTrack {
        std::vector<AppMemorySamplePoint> samples;  // oldest first
        std::int64_t peakBytes = 0;                 // seen on any call, sampled or not
    };

    static AppMemoryTrend computeTrend(const std::string& groupID, const GroupTrack& track,
                                       std::int64_t currentBytes);

    mutable std::mutex lock_;
    std::map<std::string, GroupTrack> tracks_;
    std::int64_t maxSamplesPerGroup_ = kMaxSamplesPerGroup;
    double minSampleSpacingSeconds_;
};

}  // namespace hivelo
