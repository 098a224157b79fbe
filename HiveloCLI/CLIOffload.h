#pragma once
// The engine side of `hivelo-cli offload`: the tool's own limits for the shared offload service,
// with a fresh memory reader and freeze service for each run.
#include "HiveloCore/Offload/OffloadMode.h"
#include "HiveloCore/Offload/OffloadResult.h"
#include "HiveloCore/Processes/ProcessFreezeService.h"

#include <cstdint>

namespace hivelo {

// At most this many applications are frozen by one run of the tool.
inline constexpr std::int64_t kCLIMaxAppsToFreeze = 3;
// Processes below this footprint are left out of the scan that finds freeze candidates.
inline constexpr std::int64_t kCLIScanMinimumBytes = 8'000'000;
inline constexpr double kCLIHighCPUGuardPercent = 15;

// With `freezeIdle`, a fresh scan offers the applications that are not protected by the
// configuration (the tool samples no audio: it groups with the empty audio set), and the engine
// may freeze up to three idle ones; without it nothing is scanned or read. Runs the wave on the calling thread. `onNotice` hears what the freeze service set
// aside. Throws ProcessFreezeError when freezing was asked for and the frozen-process file
// cannot be used.
OffloadResult runCLIOffload(OffloadMode mode, std::int64_t targetMB, bool freezeIdle,
                            ProcessFreezeService::NoticeHandler onNotice = {});

}  // namespace hivelo
