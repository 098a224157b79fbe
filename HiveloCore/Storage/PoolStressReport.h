#pragma once
// The outcome of stress-writing one pool. Held in memory only.
#include "platform/dates.h"

#include <cstdint>
#include <string>

namespace hivelo {

struct PoolStressReport {
    std::string poolID;
    std::int64_t writtenBytes = 0;
    double writeThroughputMBps = 0;
    double readThroughputMBps = 0;
    std::int64_t actualDiskBytesAfter = 0;
    platform::dates::TimePoint completedAt{};

    bool operator==(const PoolStressReport&) const = default;
};

}  // namespace hivelo
