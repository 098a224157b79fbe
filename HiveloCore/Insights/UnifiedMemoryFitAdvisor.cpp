/*
 * Estimates how much memory a local AI model could use now and after idle apps and idle browser
 * tabs are frozen, then gives each standard model tier a fit status and a shortfall. The figure
 * for now is the smaller of the GPU headroom below its ceiling and free memory plus 70% of the
 * file cache. The figure after preparation adds 65% of the idle memory and assumes 15% of GPU use
 * is released. All sums and scalings go through the SaturatingArithmetic helpers.
 */
#include "HiveloCore/Insights/UnifiedMemoryFitAdvisor.h"

#include "HiveloCore/Support/SaturatingArithmetic.h"

#include <algorithm>
#include <set>
#include <string>

namespace hivelo {

namespace {

// With no GPU information, the ceiling is taken as 75% of physical RAM.
constexpr double kGPUShareWithoutDevice = 0.75;
constexpr double kFileCacheShare = 0.7;
constexpr double kFreezeGainShare = 0.65;
constexpr double kGPUInUseKeptAfterPrep = 0.85;
constexpr double kUsableRAMShare = 0.85;
// Idle renderer processes below 150,000,000 bytes are not counted as freezable.
constexpr std::int64_t kIdleRendererMinimumBytes = 150'000'000;

// Scales a byte count by a fraction and converts back through saturatingTruncate. For example,
// share(16,000,000,000, 0.75) gives 12,000,000,000.
std::int64_t share(std::int64_t bytes, double fraction) {
    return saturatingTruncate(static_cast<double>(bytes) * fraction);
}

}  // namespace

UnifiedMemoryFitReport UnifiedMemoryFitAdvisor::evaluate(const VirtualMemorySnapshot& snapshot,
                                                         const std::vector<AppMemoryGroup>& groups,
                                                         const ActiveAudioProcessSet& activeAudio) {
    // A negative total is clamped to 0, so every cap against physical RAM below is at least 0.
    const std::int64_t physical = std::max<std::int64_t>(snapshot.totalPhysicalBytes, 0);

    std::int64_t ceiling = share(physical, kGPUShareWithoutDevice);
    std::int64_t gpuInUse = 0;
    if (snapshot.unifiedGPU) {
        // When the device reports GPU figures, they replace the 75% estimate and provide the
        // memory already in use.
        ceiling = snapshot.unifiedGPU->effectiveCeilingBytes();
        gpuInUse = snapshot.unifiedGPU->inUseSystemBytes;
    }
    // If current use is above the ceiling, the headroom is 0 rather than negative.
    const std::int64_t headroom = std::max<std::int64_t>(saturatingSubtract(ceiling, gpuInUse), 0);

    const std::int64_t freeAndCache =
        saturatingAdd(snapshot.freeBytes, share(snapshot.cachedFilesBytes, kFileCacheShare));
    // For example, 2 GB free plus 70% of 10 GB cache gives 9 GB, capped at physical RAM.
    const std::int64_t available = std::min(freeAndCache, physical);
    // Only a free-and-cache figure below 0 can make this negative; nothing is available then.
    const std::int64_t availableNow = std::max<std::int64_t>(std::min(headroom, available), 0);

    std::int64_t idleAppsBytes = 0;
    std::set<std::string> idleAppIDs;
    for (const auto& group : groups) {
        if (!group.isEligibleForAutoOffload()) continue;
        idleAppIDs.insert(group.id);
        idleAppsBytes = saturatingAdd(idleAppsBytes, group.effectiveMemoryBytes());
    }
    // A browser that is an idle application already counts whole; its tabs are not added again.
    std::int64_t browserTabsBytes = 0;
    for (const auto& group : groups) {
        if (!group.isBrowserApp() || idleAppIDs.contains(group.id)) continue;
        for (const auto& row : group.freezableIdleBrowserRendererProcesses(kIdleRendererMinimumBytes, activeAudio))
            browserTabsBytes = saturatingAdd(browserTabsBytes, row.effectiveMemoryBytes());
    }
    const std::int64_t reclaimableIdleApps = share(idleAppsBytes, kFreezeGainShare);
    const std::int64_t reclaimableBrowserTabs = share(browserTabsBytes, kFreezeGainShare);

    const std::int64_t afterPrepRAM =
        std::min(saturatingAdd(saturatingAdd(available, reclaimableIdleApps), reclaimableBrowserTabs), physical);
    // This is never below the current headroom. For example, with a 12 GB ceiling and 4 GB in use,
    // headroom is 8 GB now and 12 − 3.4 = 8.6 GB after preparation.
    const std::int64_t afterPrepHeadroom =
        std::max(headroom, saturatingSubtract(ceiling, share(gpuInUse, kGPUInUseKeptAfterPrep)));
    // The outer max keeps the projection from falling below availableNow.
    const std::int64_t availableAfterPrep = std::max(std::min(afterPrepHeadroom, afterPrepRAM), availableNow);
    const std::int64_t usableRAM = share(physical, kUsableRAMShare);

    UnifiedMemoryFitReport report;
    report.physicalRAMBytes = physical;
    report.hasGPU = snapshot.unifiedGPU.has_value();
    report.metalCeilingBytes = ceiling;
    report.availableNowBytes = availableNow;
    report.reclaimableIdleAppsBytes = reclaimableIdleApps;
    report.reclaimableBrowserTabsBytes = reclaimableBrowserTabs;
    report.projectedAvailableAfterPrepBytes = availableAfterPrep;

    // Each tier takes the first case that matches, and shortfalls are counted from the figures
    // used in that case.
    for (const auto& tier : LocalAIModelTier::standardTiers()) {
        const std::int64_t required = tier.requiredBytes;
        if (availableNow >= required) {
            report.evaluations.emplace_back(tier, AIModelFitStatus::fitsNow, 0);
        } else if (availableAfterPrep >= required) {
            // The shortfall is measured from availableNow, not from the projection. It is positive
            // because availableNow is below required here.
            report.evaluations.emplace_back(tier, AIModelFitStatus::fitsAfterPrep, required - availableNow);
        } else if (required <= usableRAM && ceiling < required) {
            report.evaluations.emplace_back(tier, AIModelFitStatus::needsWiredLimitIncrease,
                                            saturatingSubtract(required, ceiling));
        } else if (required <= usableRAM) {
            // The tier is within both the ceiling and usable RAM but above the projection, and is
            // still labelled fitsAfterPrep with the shortfall from availableNow.
            report.evaluations.emplace_back(tier, AIModelFitStatus::fitsAfterPrep, required - availableNow);
        } else {
            // For example, 16 GB of physical RAM gives 13.6 GB usable, so a 20 GB tier is 6.4 GB
            // short.
            report.evaluations.emplace_back(tier, AIModelFitStatus::exceedsPhysicalRAM, required - usableRAM);
        }
    }

    // No command is proposed: Linux has no setting that raises a GPU's share of memory for a
    // running session (the macOS one is a sysctl that does not exist here).
    return report;
}

}  // namespace hivelo
