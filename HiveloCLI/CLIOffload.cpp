#include "HiveloCLI/CLIOffload.h"

#include "HiveloCore/Processes/ActiveAudioProcessReader.h"
#include "HiveloCore/Offload/MemoryOffloadEngine.h"
#include "HiveloCore/Processes/ProcessFreezeService.h"
#include "HiveloCore/Processes/ProcessMemoryScanner.h"
#include "HiveloCore/Storage/RAMConfigStore.h"
#include "HiveloCore/Processes/RunningAppDescriptor.h"
#include "HiveloCore/Memory/VirtualMemoryReader.h"
#include "platform/provider.h"

#include <chrono>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace hivelo {

OffloadResult runCLIOffload(OffloadMode mode, std::int64_t targetMB, bool freezeIdle,
                            ProcessFreezeService::NoticeHandler onNotice) {
    VirtualMemoryReader reader;
    ProcessFreezeService freezeService(std::nullopt, std::move(onNotice));
    MemoryOffloadEngine engine(reader, freezeService, platform::provide(OffloadMemoryMapper::anonymous()),
                               platform::provide(OffloadSleeper::steady()));
    if (!freezeIdle) return engine.runOffload(mode, targetMB, {}, 0);

    const auto config = RAMConfigStore().loadConfig();
    const std::set<std::string> protectedBundleIDs(config.protectedBundleIDs.begin(), config.protectedBundleIDs.end());
    ProcessMemoryScanner scanner;
    const auto runningApps = RunningAppDescriptor::captureFromWorkspace();
    // Sampled before anything is picked, so an application playing or recording sound is
    // guarded here as it is in the application.
    const ActiveAudioProcessSet activeAudio = ActiveAudioProcessReader().sample(true);
    const auto now = std::chrono::system_clock::now();
    const auto processes = scanner.scanProcesses(kCLIScanMinimumBytes, now);
    const auto groups = ProcessMemoryScanner::buildAppGroups(
        processes, runningApps, freezeService.frozenPIDSet(), freezeService.frozenBaselineByGroup(),
        protectedBundleIDs, {}, activeAudio, kCLIHighCPUGuardPercent, now);
    return engine.runOffload(mode, targetMB, groups, kCLIMaxAppsToFreeze);
}

}  // namespace hivelo
