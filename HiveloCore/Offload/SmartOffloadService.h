#pragma once
// One smart offload as a program starts it: the engine over the caller's memory reader and
// freeze service, with the real memory mapper and sleeper (or what a test put in their place
// with platform::ScopedOverride<OffloadMemoryMapper> / <OffloadSleeper>), and, when the caller
// has no application groups of its own, a fresh scan that finds the applications which may be
// frozen. The command-line tool and the application share it; each brings its own limits.
#include "HiveloCore/Offload/MemoryOffloadEngine.h"
#include "HiveloCore/Processes/ActiveAudioProcessSet.h"
#include "HiveloCore/Processes/AppMemoryGroup.h"
#include "HiveloCore/Processes/ProcessMemoryScanner.h"

#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace hivelo {

// What one run is asked to do.
struct SmartOffloadRequest {
    OffloadMode mode = OffloadMode::gentleFreeze;
    // In MiB; none takes the mode's default. The engine applies its own floor and cap.
    std::optional<std::int64_t> targetMB;
    // Offered for freezing; the engine keeps the eligible ones, heaviest first.
    std::vector<AppMemoryGroup> freezeCandidateGroups;
    // The most applications frozen; 0 (or less) freezes none.
    std::int64_t maxAppsToFreeze = 0;
};

// How a fresh scan for freeze candidates looks at the processes.
struct OffloadCandidateScan {
    // Processes below this footprint are left out.
    std::int64_t minimumMemoryBytes = ProcessMemoryScanner::kDefaultMinimumMemoryBytes;
    double highCPUGuardThresholdPercent = 0;
    // The configuration's protected applications, never offered.
    std::vector<std::string> protectedBundleIDs;
    // The processes that play or record sound, never offered; the command-line tool has none.
    ActiveAudioProcessSet activeAudio;
};

class SmartOffloadService {
public:
    // Both must outlive the service.
    SmartOffloadService(VirtualMemoryReader& memoryReader, ProcessFreezeService& freezeService);

    // The application groups of one scan by `scanner`: the running applications, what the
    // freeze service holds frozen, and the protected and audible applications the caller names.
    // No activity history: a caller that has one builds its groups itself.
    std::vector<AppMemoryGroup> scanFreezeCandidates(ProcessMemoryScanner& scanner,
                                                     const OffloadCandidateScan& scan) const;

    // Runs the wave on the calling thread and returns its result; never fails. The callback and
    // the stop request work as in MemoryOffloadEngine::runOffload.
    OffloadResult run(const SmartOffloadRequest& request, const MemoryOffloadEngine::ProgressCallback& onProgress = {},
                      std::stop_token stop = {}) const;

private:
    ProcessFreezeService& freezeService_;
    MemoryOffloadEngine engine_;
};

}  // namespace hivelo
