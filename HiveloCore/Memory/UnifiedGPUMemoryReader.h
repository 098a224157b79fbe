#pragma once
// The GPU's share of memory, sampled at most every 1.5 s unless a caller forces a fresh read.
#include "HiveloCore/Memory/UnifiedGPUMemorySnapshot.h"
#include "platform/dates.h"

#include <mutex>
#include <optional>

namespace hivelo {

class UnifiedGPUMemoryReader {
public:
    // A non-forced sample younger than this is handed out again.
    static constexpr double kCacheSeconds = 1.5;

    // Reads the default device once; without one every sample is absent for the reader's life.
    UnifiedGPUMemoryReader();
    UnifiedGPUMemoryReader(const UnifiedGPUMemoryReader&) = delete;
    UnifiedGPUMemoryReader& operator=(const UnifiedGPUMemoryReader&) = delete;

    // Safe from any thread. The driver figures are read outside the lock, so two overlapping
    // samples may both read; the later store wins.
    std::optional<UnifiedGPUMemorySnapshot> sample(platform::dates::TimePoint now, bool forceRefresh);

private:
    struct StaticDeviceInfo {
        std::string name;
        bool hasUnifiedMemory = false;
        std::int64_t recommendedMaxWorkingSetBytes = 0;
    };

    std::mutex lock_;
    const std::optional<StaticDeviceInfo> deviceInfo_;
    std::optional<UnifiedGPUMemorySnapshot> cachedSnapshot_;
    // Absent stands for the distant past: the cache starts stale.
    std::optional<platform::dates::TimePoint> lastSampledAt_;
};

}  // namespace hivelo
