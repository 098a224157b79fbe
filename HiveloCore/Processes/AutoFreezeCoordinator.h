#pragma once
// The policy half of the automatic idle-application freezer: when each application was last in
// front, and which groups should be frozen now. It freezes nothing itself.
#include "HiveloCore/Processes/AppMemoryGroup.h"
#include "HiveloCore/Configuration/AutoFreezeRuleSettings.h"
#include "HiveloCore/Processes/RunningAppDescriptor.h"
#include "HiveloCore/Memory/VirtualMemorySnapshot.h"
#include "platform/dates.h"

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace hivelo {

class AutoFreezeCoordinator {
public:
    static constexpr double kMaximumDiskIOBytesPerSec = 2'000'000;
    static constexpr std::int64_t kMinimumIdleMinutes = 1;
    static constexpr std::int64_t kMinimumAppMemoryMB = 64;
    static constexpr double kMinimumCPUGuardPercent = 5;

    AutoFreezeCoordinator() = default;
    AutoFreezeCoordinator(const AutoFreezeCoordinator&) = delete;
    AutoFreezeCoordinator& operator=(const AutoFreezeCoordinator&) = delete;

    // The active application gets `now`; every other one keeps its time, or gets `now` when it
    // is seen for the first time. Keys are the applications' activation keys.
    void recordFrontmostApps(const std::vector<RunningAppDescriptor>& apps, platform::dates::TimePoint now);
    // Sets the time unconditionally, also backwards.
    void markGroupActive(const std::string& groupID, platform::dates::TimePoint at);
    std::map<std::string, platform::dates::TimePoint> snapshotLastActiveMap() const;

    // The groups to freeze now, best first: none unless the rule is on and memory is short,
    // at most the free slots, largest memory first, then the longest idle. Reads no state.
    std::vector<AppMemoryGroup> evaluateCandidates(const VirtualMemorySnapshot& snapshot,
                                                   const std::vector<AppMemoryGroup>& groups,
                                                   const AutoFreezeRuleSettings& rules) const;

private:
    mutable std::mutex mutex_;
    std::map<std::string, platform::dates::TimePoint> lastActiveByGroupID_;
};

}  // namespace hivelo
