#pragma once
// The engine side of `hivelo-cli offload`: builds the engine objects for one run, offers idle
// applications for freezing when asked, and runs the wave on the calling thread.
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

// With `freezeIdle`, scans the processes, samples the audio streams first so nothing audible is
// offered, groups them by application and lets the engine freeze up to three idle ones. The
// memory mapper and the sleeper are the engine's real ones unless a test put its own in place
// with platform::ScopedOverride<OffloadMemoryMapper> / <OffloadSleeper>. `onNotice` hears what
// the freeze service set aside. Throws ProcessFreezeError when freezing was asked for and the
// frozen-process file cannot be used.
OffloadResult runCLIOffload(OffloadMode mode, std::int64_t targetMB, bool freezeIdle,
                            ProcessFreezeService::NoticeHandler onNotice = {});

}  // namespace hivelo
