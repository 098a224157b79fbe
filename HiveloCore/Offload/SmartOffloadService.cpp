#include "HiveloCore/Offload/SmartOffloadService.h"

#include "HiveloCore/Processes/RunningAppDescriptor.h"
#include "platform/provider.h"

#include <chrono>
#include <set>
#include <utility>

namespace hivelo {

SmartOffloadService::SmartOffloadService(VirtualMemoryReader& memoryReader, ProcessFreezeService& freezeService)
    : freezeService_(freezeService),
      engine_(memoryReader, freezeService, platform::provide(OffloadMemoryMapper::anonymous()),
              platform::provide(OffloadSleeper::steady())) {}

std::vector<AppMemoryGroup> SmartOffloadService::scanFreezeCandidates(ProcessMemoryScanner& scanner,
                                                                      const OffloadCandidateScan& scan) const {
    const std::set<std::string> protectedBundleIDs(scan.protectedBundleIDs.begin(), scan.protectedBundleIDs.end());
    const auto runningApps = RunningAppDescriptor::captureFromWorkspace();
    const auto now = std::chrono::system_clock::now();
    const auto processes = scanner.scanProcesses(scan.minimumMemoryBytes, now);
    return ProcessMemoryScanner::buildAppGroups(processes, runningApps, freezeService_.frozenPIDSet(),
                                                freezeService_.frozenBaselineByGroup(), protectedBundleIDs, {},
                                                scan.activeAudio, scan.highCPUGuardThresholdPercent, now);
}

OffloadResult SmartOffloadService::run(const SmartOffloadRequest& request,
                                       const MemoryOffloadEngine::ProgressCallback& onProgress,
                                       std::stop_token stop) const {
    return engine_.runOffload(request.mode, request.targetMB, request.freezeCandidateGroups, request.maxAppsToFreeze,
                              onProgress, std::move(stop));
}

}  // namespace hivelo
