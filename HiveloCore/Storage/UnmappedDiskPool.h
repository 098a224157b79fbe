#pragma once
// A saved pool that a restore kept but could not map, and why. Held in memory only: the record
// itself stays in "disk_pools.json" as it was.
#include "HiveloCore/Storage/DiskPoolAllocation.h"

#include <string>

namespace hivelo {

struct UnmappedDiskPool {
    enum class Reason {
        // The file lies on a volume under the volumes root that is not mounted now.
        volumeNotMounted,
        // The file is there but could not be opened or mapped; `detail` says why.
        mapFailed,
        // Whether the file is there could not be found out; `detail` says why.
        presenceUnknown,
    };

    DiskPoolAllocation record;
    Reason reason = Reason::mapFailed;
    // The failure's English text; empty for volumeNotMounted.
    std::string detail;

    bool operator==(const UnmappedDiskPool&) const = default;
};

// What releasing an unmapped pool did to its file.
enum class UnmappedPoolRelease {
    // It was a pool file of ours and is deleted.
    fileDeleted,
    // Nothing is there: it was removed from a volume that is mounted.
    fileAbsent,
    // Nothing is there because its volume is not mounted: the file may well be on that drive, so
    // the release is refused and the record stays (the pool is mapped again once the drive is back).
    volumeNotMounted,
    // Something is there that is not a pool file of ours in a pool folder: it is left alone.
    fileKept,
};

}  // namespace hivelo
