#pragma once
// Turns the machine's memory and volume figures into safe size limits for the disk lab,
// the offload screen and the settings.
#include "HiveloCore/Memory/DynamicLimitsProfile.h"
#include "HiveloCore/Memory/HardwareCapabilitySnapshot.h"

#include <cstdint>

namespace hivelo {

struct HardwareAdaptiveLimits {
    HardwareAdaptiveLimits() = delete;

    static constexpr std::int64_t posixMaxSingleMmapMB = 2'097'152;  // 2 TiB
    static constexpr std::int64_t apfsMaxSparseDiskGB = 8'192;       // 8 TiB

    // Pure; no system calls.
    static DynamicLimitsProfile compute(const HardwareCapabilitySnapshot& hardware);
};

}  // namespace hivelo
