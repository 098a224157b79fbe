// Hivelo's live status for the suite, the siblings' statuses it reads back, and the values the
// view model derives from its published state on every read.
#include "Hivelo/ViewModel/RAMStudioViewModel.h"

#include "HiveloCore/Memory/HardwareAdaptiveLimits.h"
#include "HiveloCore/Memory/HardwareCapabilitySnapshot.h"
#include "HiveloCore/Support/SaturatingArithmetic.h"
#include "QuilKit/Foundation/QuilByteFormatter.h"
#include "QuilKit/Suite/QuilSuiteApp.h"
#include "platform/processes.h"

#include <algorithm>
#include <limits>
#include <set>
#include <string>
#include <utility>

namespace hivelo {

// MARK: Live status

void RAMStudioViewModel::publishAndSyncSuiteTelemetry(bool notifyPeers) {
    // Every field is filled from the current snapshot and published lists into a fresh local, so
    // nothing from an earlier call carries over into the status sent.
    quil::HiveloLiveStatus status;
    status.timestamp = now();
    status.senderPID = platform::processes().selfPid();
    status.physicalTotalBytes = snapshot_.totalPhysicalBytes;
    status.physicalUsedBytes = snapshot_.usedBytes;
    status.compressedBytes = snapshot_.compressedBytes;
    status.usedPercent = snapshot_.usedPercent();
    status.swapTotalBytes = snapshot_.swapTotalBytes;
    status.swapUsedBytes = snapshot_.swapUsedBytes;
    status.swapFileCount = static_cast<std::int64_t>(snapshot_.swapFiles.size());
    status.swapEncrypted = snapshot_.swapEncrypted;
    status.pressureLevel = rawValue(snapshot_.pressureLevel);
    status.healthScore = snapshot_.healthScore();
    status.activeDiskPoolCount = static_cast<std::int64_t>(activeDiskPools_.size());
    // Pool sizes are summed with saturatingAdd, so a very large total stops at the limit instead
    // of wrapping negative; the pool count covers every active pool.
    for (const auto& pool : activeDiskPools_) {
        status.diskPoolVirtualBytes = saturatingAdd(status.diskPoolVirtualBytes, pool.sizeBytes);
        status.diskPoolActualDiskBytes = saturatingAdd(status.diskPoolActualDiskBytes, pool.actualDiskBytes);
        status.diskPoolNames.push_back(pool.name);
    }
    for (const auto& disk : virtualSparseDisks_) {
        // Unlike pools and RAM disks, sparse disks count only while mounted, so an unmounted image
        // adds nothing to the count, the byte totals or the names.
        if (!disk.isMounted) continue;
        ++status.mountedSparseDiskCount;
        status.sparseDiskVirtualBytes = saturatingAdd(status.sparseDiskVirtualBytes, disk.virtualSizeBytes);
        status.sparseDiskActualBytes = saturatingAdd(status.sparseDiskActualBytes, disk.actualDiskBytes);
        status.sparseDiskNames.push_back(disk.name);
    }
    status.mountedRAMDiskCount = static_cast<std::int64_t>(mountedRAMDisks_.size());
    for (const auto& disk : mountedRAMDisks_) {
        status.ramDiskTotalBytes = saturatingAdd(status.ramDiskTotalBytes, disk.sizeBytes);
        status.ramDiskNames.push_back(disk.volumeName);
    }
    // Records are per process, but the app count is the number of distinct group IDs: three frozen
    // processes of one group give frozenAppCount 1 and three listed PIDs.
    std::set<std::string> frozenGroups;
    for (const auto& record : frozenRecords_) {
        frozenGroups.insert(record.groupID);
        status.frozenPIDs.push_back(record.pid);
    }
    status.frozenAppCount = static_cast<std::int64_t>(frozenGroups.size());
    // The reclaimed figure comes from the app groups' baselines, not from the records' own sizes.
    status.reclaimedFromFrozenBytes = totalReclaimedFromFrozenAppsBytes();
    status.offloadProgress = activeOffloadBanner_;

    // The status is always published first; with notifyPeers set the call ends there, so only a
    // call with false reads the siblings' statuses back.
    quil::QuilSuiteTelemetryBus& bus = *services_->telemetryBus;
    bus.publishHiveloStatus(status, notifyPeers);
    if (notifyPeers) return;

    // Each sibling status is read with kSiblingStatusMaxAgeSeconds as the age limit against the
    // current time, then passed to publishIfDifferent with its own change signal.
    publishIfDifferent(suiteVarnokStatus_, bus.readVarnokStatus(now(), kSiblingStatusMaxAgeSeconds),
                       &RAMStudioViewModel::suiteVarnokStatusChanged);
    publishIfDifferent(suiteTelmarStatus_, bus.readTelmarStatus(now(), kSiblingStatusMaxAgeSeconds),
                       &RAMStudioViewModel::suiteTelmarStatusChanged);
}

void RAMStudioViewModel::dismissOffloadBanner() {
    // The pending automatic dismissal is cancelled and its handle reset even when the banner
    // stays, so no timer is left running for it.
    offloadBannerDismissTask_.cancel();
    offloadBannerDismissTask_ = TaskHandle();
    // The banner of a running wave stays.
    if (isOffloading_) return;
    setActiveOffloadBanner(std::nullopt);
    // Peers hear of the cleared banner at once instead of at the next sample tick; this path does
    // not read sibling statuses back.
    publishAndSyncSuiteTelemetry(true);
}

std::string RAMStudioViewModel::signedBytes(std::int64_t delta) {
    // Zero has no sign; otherwise -1536 gives a magnitude of 1536 and the text "-" followed by the
    // formatter's text for 1536.
    if (delta == 0) return "0 B";
    // The most negative value has no positive twin: its magnitude stops at the largest one.
    const std::int64_t magnitude = delta > 0 ? delta
                                   : delta == std::numeric_limits<std::int64_t>::min()
                                       ? std::numeric_limits<std::int64_t>::max()
                                       : -delta;
    std::string text(1, delta > 0 ? '+' : '-');
    text += quil::QuilByteFormatter::format(magnitude);
    return text;
}

// MARK: Derived values

bool RAMStudioViewModel::isInLowPowerBackgroundMode() const {
    // Any one visible surface (studio window, popover or floating HUD) turns low-power mode off,
    // and so does the setting being off.
    return config_.lowPowerWhenBackgrounded && !isStudioWindowVisible_ && !isPopoverVisible_ && !isFloatingHUDVisible_;
}

std::int64_t RAMStudioViewModel::totalReclaimedFromFrozenAppsBytes() const {
    std::int64_t total = 0;
    for (const auto& group : appGroups_) {
        // Only groups frozen by Hivelo that have a recorded baseline count: a baseline of 800 MB
        // now at 300 MB adds 500 MB, and one now at 900 MB adds 0.
        if (!group.isFrozenByHivelo || !group.frozenBaselineBytes) continue;
        // A group that grew since it was frozen gives nothing back.
        total = saturatingAdd(total, std::max<std::int64_t>(
                                         0, saturatingSubtract(*group.frozenBaselineBytes, group.effectiveMemoryBytes())));
    }
    return total;
}

int RAMStudioViewModel::suspectedLeakCount() const {
    // Counts the trend entries whose value is flagged as a suspected leak, whatever their key.
    return static_cast<int>(std::count_if(appTrends_.begin(), appTrends_.end(),
                                          [](const auto& entry) { return entry.second.isSuspectedLeak; }));
}

// Rebuilt from appGroups_ and activeAudio_ on every call; only browser groups are asked, with
// kRendererMinimumBytes and the current audio set, for their idle renderers.
std::vector<FreezableBrowserRenderer> RAMStudioViewModel::freezableBrowserRendererProcesses() const {
    std::vector<FreezableBrowserRenderer> renderers;
    for (const auto& group : appGroups_) {
        if (!group.isBrowserApp()) continue;
        for (auto& process : group.freezableIdleBrowserRendererProcesses(kRendererMinimumBytes, activeAudio_))
            renderers.push_back({group, std::move(process)});
    }
    // Largest renderer first; stable_sort keeps equal sizes in group order, then in the order each
    // group returned them.
    std::stable_sort(renderers.begin(), renderers.end(), [](const auto& a, const auto& b) {
        return a.process.effectiveMemoryBytes() > b.process.effectiveMemoryBytes();
    });
    return renderers;
}

int RAMStudioViewModel::freezableBrowserRendererCount() const {
    // Each call runs the full renderer search again.
    return static_cast<int>(freezableBrowserRendererProcesses().size());
}

std::int64_t RAMStudioViewModel::freezableBrowserRendererBytes() const {
    std::int64_t total = 0;
    // Summed with saturatingAdd, so the total caps rather than wraps.
    for (const auto& renderer : freezableBrowserRendererProcesses())
        total = saturatingAdd(total, renderer.process.effectiveMemoryBytes());
    return total;
}

DynamicLimitsProfile RAMStudioViewModel::dynamicLimits() const {
    // The first match in mountedVolumes_ order wins; the slash after mountPath keeps /Volumes/Data
    // from matching a pool folder under /Volumes/Data2.
    const std::string poolFolder = config_.effectivePoolDirectoryURL().string();
    // The root volume matches only through its pool folder, never as a prefix of every path.
    const MountedStorageVolume* target = nullptr;
    for (const auto& volume : mountedVolumes_) {
        if (volume.poolDirectoryPath == poolFolder ||
            (volume.mountPath != "/" && poolFolder.starts_with(volume.mountPath + "/"))) {
            target = &volume;
            break;
        }
    }
    // With no match the first internal volume is used; if there is none either, the swap volume's
    // figures stand in and the target is treated as internal.
    if (!target) {
        auto internal = std::find_if(mountedVolumes_.begin(), mountedVolumes_.end(),
                                     [](const auto& volume) { return volume.isInternal; });
        if (internal != mountedVolumes_.end()) target = &*internal;
    }
    const auto& swapVolume = snapshot_.volumeHeadroom;
    // The pool volume's totals follow the swap volume's totals and the free physical memory, with
    // the configured swap headroom reserve last.
    const HardwareCapabilitySnapshot hardware(
        hardwareProfile_.physicalBytes, snapshot_.freeBytes, swapVolume.totalBytes, swapVolume.availableBytes,
        target ? target->totalBytes : swapVolume.totalBytes, target ? target->availableBytes : swapVolume.availableBytes,
        target ? target->isInternal : true, config_.swapHeadroomReserveGB);
    return HardwareAdaptiveLimits::compute(hardware);
}

// Each of these calls recomputes the whole profile, scanning the volumes again.
std::int64_t RAMStudioViewModel::maxSafeDiskPoolMB() const { return dynamicLimits().maxDiskPoolMB; }
std::int64_t RAMStudioViewModel::maxSafeRAMDiskMB() const { return dynamicLimits().maxRAMDiskMB; }
std::int64_t RAMStudioViewModel::maxSafeSparseDiskGB() const { return dynamicLimits().maxSparseDiskGB; }

}  // namespace hivelo
