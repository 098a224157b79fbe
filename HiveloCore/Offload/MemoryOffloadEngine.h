#pragma once
// One smart RAM offload: measure, freeze a few heavy idle applications, map and dirty anonymous
// memory in 64 MiB chunks so the kernel pushes other processes' cold pages out to compression
// and swap, give it all back at once, let the system settle and measure again.
//
// The wave is guarded by the kernel's own pressure level, read before every chunk: it stops at
// critical pressure (on Linux that level already counts MemAvailable, so the wave ends long
// before the OOM killer would step in), and in the gentle mode at warning pressure once 256 MiB
// are mapped. Whatever ends the wave, every mapping is released before the final sample.
//
// The engine keeps no state of its own and never thaws what it froze; one engine may serve
// several runs at once. The reader, the freeze service, the mapper and the sleeper must outlive it.
#include "HiveloCore/Processes/AppMemoryGroup.h"
#include "HiveloCore/Offload/OffloadMemoryMapper.h"
#include "HiveloCore/Offload/OffloadMode.h"
#include "HiveloCore/Offload/OffloadProgress.h"
#include "HiveloCore/Offload/OffloadResult.h"
#include "HiveloCore/Offload/OffloadSleeper.h"
#include "HiveloCore/Processes/ProcessFreezeService.h"
#include "HiveloCore/Support/SaturatingArithmetic.h"
#include "HiveloCore/Memory/VirtualMemoryReader.h"
#include "HiveloCore/Memory/VirtualMemorySnapshot.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <vector>

namespace hivelo {

// What a wave sets out to map, in bytes.
struct OffloadWavePlan {
    // The requested size after the mode's minimum and the memory cap.
    std::int64_t targetBytes = 0;
    // The target limited by the swap volume's spare space (never below 1 GiB of it), and never
    // less than one full chunk.
    std::int64_t plannedBytes = 0;

    bool operator==(const OffloadWavePlan&) const = default;
};

class MemoryOffloadEngine {
public:
    using ProgressCallback = std::function<void(OffloadProgress)>;

    static constexpr std::int64_t kChunkBytes = 64 * kBytesPerMiB;
    // A remainder below this stays unmapped.
    static constexpr std::int64_t kSmallestChunkBytes = 65'536;
    static constexpr std::int64_t kFillBlockBytes = 65'536;
    static constexpr std::int64_t kGentleWarningLimitBytes = 256 * kBytesPerMiB;
    static constexpr std::int64_t kDiskBudgetFloorBytes = kBytesPerGiB;
    static constexpr double kMemoryCapShare = 0.75;
    static constexpr double kSwapSpareShare = 0.8;
    static constexpr double kIdleCapSeconds = 1800;
    static constexpr double kIdleWeightSeconds = 600;
    static constexpr std::int64_t kSampleReserveGB = 25;

    // The real mapper and the steady clock.
    MemoryOffloadEngine(VirtualMemoryReader& memoryReader, ProcessFreezeService& freezeService);
    MemoryOffloadEngine(VirtualMemoryReader& memoryReader, ProcessFreezeService& freezeService,
                        OffloadMemoryMapper& mapper, OffloadSleeper& sleeper);

    // Runs one offload on the calling thread and returns its result; never fails. An absent
    // target takes the mode's default. The engine filters and orders `freezeCandidateGroups`
    // itself and freezes at most `maxAppsToFreeze` of them (a negative count freezes none).
    // `onProgress` is called on this thread, report after report; without it no report is
    // built and the pauses that only pace the reports are skipped. A stop request is looked at
    // before each freeze and before each chunk; it cuts every later pause short, and the run
    // still releases its memory, takes the final sample and returns.
    OffloadResult runOffload(OffloadMode mode, std::optional<std::int64_t> targetPulseMB,
                             const std::vector<AppMemoryGroup>& freezeCandidateGroups, std::int64_t maxAppsToFreeze,
                             const ProgressCallback& onProgress = {}, std::stop_token stop = {}) const;

    // 256, 512 or 1024 MiB.
    static std::int64_t minimumWaveMB(OffloadMode mode);
    // The wave size for a run whose baseline is `before`. Every MiB-to-byte product saturates,
    // so any request, however large, ends at the memory cap.
    static OffloadWavePlan planWave(OffloadMode mode, std::optional<std::int64_t> targetPulseMB,
                                    const VirtualMemorySnapshot& before);

private:
    VirtualMemoryReader& memoryReader_;
    ProcessFreezeService& freezeService_;
    OffloadMemoryMapper& mapper_;
    OffloadSleeper& sleeper_;
};

}  // namespace hivelo
