#include "HiveloCore/Processes/AutoFreezeCoordinator.h"

#include "HiveloCore/Support/SaturatingArithmetic.h"

#include <algorithm>

namespace hivelo {

void AutoFreezeCoordinator::recordFrontmostApps(const std::vector<RunningAppDescriptor>& apps,
                                                platform::dates::TimePoint now) {
    std::lock_guard lock(mutex_);
    for (const auto& app : apps) {
        std::string key = app.activationKey();
        if (app.isActive) lastActiveByGroupID_[std::move(key)] = now;
        else lastActiveByGroupID_.try_emplace(std::move(key), now);
    }
}

void AutoFreezeCoordinator::markGroupActive(const std::string& groupID, platform::dates::TimePoint at) {
    std::lock_guard lock(mutex_);
    lastActiveByGroupID_[groupID] = at;
}

std::map<std::string, platform::dates::TimePoint> AutoFreezeCoordinator::snapshotLastActiveMap() const {
    std::lock_guard lock(mutex_);
    return lastActiveByGroupID_;
}

std::vector<AppMemoryGroup> AutoFreezeCoordinator::evaluateCandidates(const VirtualMemorySnapshot& snapshot,
                                                                      const std::vector<AppMemoryGroup>& groups,
                                                                      const AutoFreezeRuleSettings& rules) const {
    if (!rules.isEnabled) return {};
    const bool pressureShort = rules.triggerOnWarningPressure && (snapshot.pressureLevel == MemoryPressureLevel::warning ||
                                                                  snapshot.pressureLevel == MemoryPressureLevel::critical);
    if (!pressureShort && !(snapshot.usedPercent() >= rules.triggerUsedPercent)) return {};

    const auto frozen = std::count_if(groups.begin(), groups.end(), [](const auto& g) { return g.isFrozenByHivelo; });
    const std::int64_t freeSlots = saturatingSubtract(rules.maxConcurrentFrozenApps, static_cast<std::int64_t>(frozen));
    if (freeSlots <= 0) return {};

    // Seconds as a double: minutes large enough to overflow 64 bits simply exclude everything.
    const double minimumIdleSeconds = static_cast<double>(std::max(rules.minIdleMinutes, kMinimumIdleMinutes)) * 60.0;
    const std::int64_t minimumBytes = mebibytesToBytes(std::max(rules.minAppMemoryMB, kMinimumAppMemoryMB));
    const double cpuLimit = std::max(rules.highCPUGuardThresholdPercent, kMinimumCPUGuardPercent);

    std::vector<AppMemoryGroup> kept;
    for (const auto& group : groups) {
        if (rules.protectActiveAudioApps && (group.isPlayingAudio || group.isUsingMicrophone)) continue;
        if (rules.protectHighCPUAndDiskApps &&
            (group.isActiveBackgroundWork || !(group.cpuPercent < cpuLimit) ||
             !(group.diskIOBytesPerSec < kMaximumDiskIOBytesPerSec)))
            continue;
        if (!group.isRegularGUIApp || group.isProtected || group.isFrontmost || group.isWhitelisted ||
            group.isFrozenByHivelo || group.isAnyProcessStopped || group.pids.empty())
            continue;
        if (!(group.idleSeconds >= minimumIdleSeconds) || group.effectiveMemoryBytes() < minimumBytes) continue;
        kept.push_back(group);
    }
    std::stable_sort(kept.begin(), kept.end(), [](const AppMemoryGroup& a, const AppMemoryGroup& b) {
        if (a.effectiveMemoryBytes() != b.effectiveMemoryBytes()) return a.effectiveMemoryBytes() > b.effectiveMemoryBytes();
        return a.idleSeconds > b.idleSeconds;
    });
    if (static_cast<std::int64_t>(kept.size()) > freeSlots) kept.resize(static_cast<std::size_t>(freeSlots));
    return kept;
}

}  // namespace hivelo
