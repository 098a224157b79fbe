/*
 * Builds one offload request from the tool's arguments and runs it through SmartOffloadService.
 * The memory reader, freeze service and optional scanner are all local, so nothing carries over
 * between calls and each run reads the configuration anew.
 */
#include "HiveloCLI/CLIOffload.h"

#include "HiveloCore/Memory/VirtualMemoryReader.h"
#include "HiveloCore/Offload/SmartOffloadService.h"
#include "HiveloCore/Storage/RAMConfigStore.h"

#include <utility>

namespace hivelo {

OffloadResult runCLIOffload(OffloadMode mode, std::int64_t targetMB, bool freezeIdle,
                            ProcessFreezeService::NoticeHandler onNotice) {
    VirtualMemoryReader reader;
    ProcessFreezeService freezeService(std::nullopt, std::move(onNotice));
    const SmartOffloadService service(reader, freezeService);
    SmartOffloadRequest request;
    request.mode = mode;
    request.targetMB = targetMB;
    if (freezeIdle) {
        ProcessMemoryScanner scanner;
        // The scan's groups and the cap of kCLIMaxAppsToFreeze go into the request only here;
        // without freezeIdle both stay as the request was built, so the service gets no
        // candidates.
        request.freezeCandidateGroups = service.scanFreezeCandidates(
            scanner, {.minimumMemoryBytes = kCLIScanMinimumBytes,
                      .highCPUGuardThresholdPercent = kCLIHighCPUGuardPercent,
                      .protectedBundleIDs = RAMConfigStore().loadConfig().protectedBundleIDs,
                      .activeAudio = ActiveAudioProcessSet::empty()});
        request.maxAppsToFreeze = kCLIMaxAppsToFreeze;
    }
    return service.run(request);
}

}  // namespace hivelo
