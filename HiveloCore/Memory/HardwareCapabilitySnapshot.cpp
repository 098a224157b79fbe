/*
 * Only raises figures from below: no figure is capped from above and the volume flag passes
 * through, so a free-RAM figure larger than the total is kept as given.
 */
#include "HiveloCore/Memory/HardwareCapabilitySnapshot.h"

#include <algorithm>

namespace hivelo {

// The clamp floors equal the member defaults, so a snapshot built from zeros with true for the
// flag compares equal to a default-constructed one.
HardwareCapabilitySnapshot::HardwareCapabilitySnapshot(std::int64_t totalPhysicalRAMBytes, std::int64_t freeRAMBytes,
                                                       std::int64_t systemDiskTotalBytes,
                                                       std::int64_t systemDiskAvailableBytes,
                                                       std::int64_t targetVolumeTotalBytes,
                                                       std::int64_t targetVolumeAvailableBytes,
                                                       bool targetVolumeIsInternal, std::int64_t swapHeadroomReserveGB)
    : totalPhysicalRAMBytes(std::max<std::int64_t>(totalPhysicalRAMBytes, 1'073'741'824)),
      freeRAMBytes(std::max<std::int64_t>(freeRAMBytes, 0)),
      systemDiskTotalBytes(std::max<std::int64_t>(systemDiskTotalBytes, 0)),
      systemDiskAvailableBytes(std::max<std::int64_t>(systemDiskAvailableBytes, 0)),
      targetVolumeTotalBytes(std::max<std::int64_t>(targetVolumeTotalBytes, 0)),
      targetVolumeAvailableBytes(std::max<std::int64_t>(targetVolumeAvailableBytes, 0)),
      targetVolumeIsInternal(targetVolumeIsInternal),
      swapHeadroomReserveGB(std::max<std::int64_t>(swapHeadroomReserveGB, 5)) {}

}  // namespace hivelo
