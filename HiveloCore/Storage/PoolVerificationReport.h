#pragma once
// The outcome of verifying one pool. Held in memory only.
#include "platform/dates.h"

#include <cstdint>
#include <string>

namespace hivelo {

struct PoolVerificationReport {
    std::string poolID;
    std::int64_t verifiedPages = 0;
    double readThroughputMBps = 0;
    std::string checksumHex;
    bool matchedOriginalChecksum = false;
    platform::dates::TimePoint verifiedAt{};

    bool operator==(const PoolVerificationReport&) const = default;
};

}  // namespace hivelo
