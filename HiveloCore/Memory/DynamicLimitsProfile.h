#pragma once
// Safe maxima and picker presets for every user-chosen size, scaled to the machine.
// "GB" counts GiB and "MB" MiB, except the swap reserve, which is decimal.
#include "HiveloCore/Offload/OffloadMode.h"

#include <cstdint>
#include <string>
#include <vector>

namespace hivelo {

struct DynamicLimitsProfile {
    std::int64_t maxSparseDiskGB = 0;
    std::vector<std::int64_t> sparseDiskPresetsGB;
    std::int64_t maxDiskPoolMB = 0;
    std::vector<std::int64_t> diskPoolPresetsGB;
    std::int64_t maxStressWriteMB = 0;
    std::vector<std::int64_t> stressWritePresetsMB;
    std::int64_t maxBenchmarkMB = 0;
    std::vector<std::int64_t> benchmarkPresetsMB;
    std::int64_t maxOffloadWaveMB = 0;
    std::vector<std::int64_t> offloadPresetsGB;
    std::int64_t gentleOffloadDefaultMB = 0;
    std::int64_t balancedOffloadDefaultMB = 0;
    std::int64_t deepOffloadDefaultMB = 0;
    std::int64_t maxRAMDiskMB = 0;
    std::vector<std::int64_t> ramDiskPresetsMB;
    std::int64_t maxSwapReserveGB = 0;
    std::int64_t maxMinAppMemoryMB = 0;
    std::int64_t maxConcurrentFrozenApps = 0;

    bool operator==(const DynamicLimitsProfile&) const = default;

    // The hardware-scaled default wave size of the mode.
    std::int64_t defaultOffloadMB(OffloadMode mode) const;

    // "512 MB", "1.5 GB", "2 GB", "1.0 TB" (locale-independent).
    static std::string formatMB(std::int64_t megabytes);
    // "144 GB", "1 TB", "1.2 TB".
    static std::string formatGB(std::int64_t gigabytes);
};

}  // namespace hivelo
