#pragma once
// The machine and volume figures from which the disk lab's limits are computed.
#include <cstdint>

namespace hivelo {

struct HardwareCapabilitySnapshot {
    std::int64_t totalPhysicalRAMBytes = 1'073'741'824;
    std::int64_t freeRAMBytes = 0;
    std::int64_t systemDiskTotalBytes = 0;
    std::int64_t systemDiskAvailableBytes = 0;
    std::int64_t targetVolumeTotalBytes = 0;
    std::int64_t targetVolumeAvailableBytes = 0;
    bool targetVolumeIsInternal = true;
    std::int64_t swapHeadroomReserveGB = 5;  // decimal GB

    HardwareCapabilitySnapshot() = default;
    // Physical memory counts as at least 1 GiB, the reserve as at least 5 GB, every other
    // figure as at least 0.
    HardwareCapabilitySnapshot(std::int64_t totalPhysicalRAMBytes, std::int64_t freeRAMBytes,
                               std::int64_t systemDiskTotalBytes, std::int64_t systemDiskAvailableBytes,
                               std::int64_t targetVolumeTotalBytes, std::int64_t targetVolumeAvailableBytes,
                               bool targetVolumeIsInternal, std::int64_t swapHeadroomReserveGB);

    bool operator==(const HardwareCapabilitySnapshot&) const = default;
};

}  // namespace hivelo
