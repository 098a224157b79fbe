/*
 * Samples the default GPU's memory figures into UnifiedGPUMemorySnapshot values and reuses the
 * last snapshot for a short time. The device's name, memory kind and working-set size are read
 * once, at construction. Each fresh sample adds the driver statistics and the wired limit. lock_
 * guards only the cached snapshot and the time it was taken.
 */
#include "HiveloCore/Memory/UnifiedGPUMemoryReader.h"

#include "platform/gpu.h"

#include <chrono>

namespace hivelo {

namespace {

using platform::dates::secondsBetween;

}  // namespace

UnifiedGPUMemoryReader::UnifiedGPUMemoryReader()
    : deviceInfo_([]() -> std::optional<StaticDeviceInfo> {
          auto device = platform::gpu().defaultDevice();
          if (!device) return std::nullopt;
          return StaticDeviceInfo{device->name, device->hasUnifiedMemory, device->recommendedMaxWorkingSetBytes};
      }()) {}

std::optional<UnifiedGPUMemorySnapshot> UnifiedGPUMemoryReader::sample(platform::dates::TimePoint now,
                                                                       bool forceRefresh) {
    // If no device was found at construction, there is no sample at all, forced or not.
    if (!deviceInfo_) return std::nullopt;

    if (!forceRefresh) {
        std::lock_guard guard(lock_);
        if (cachedSnapshot_ && lastSampledAt_) {
            // A negative age means the wall clock was set back: the stored sample would
            // otherwise be handed out until the clock caught up with it.
            double age = secondsBetween(*lastSampledAt_, now);
            if (age >= 0 && age < kCacheSeconds) return cachedSnapshot_;
        }
    }

    // Reached on a forced call, with an empty or stale cache, or after the clock was set back.
    auto& gpu = platform::gpu();
    platform::GpuStatistics statistics = gpu.statistics();
    std::int64_t wiredLimitMB = gpu.wiredLimitMB();
    UnifiedGPUMemorySnapshot snapshot(deviceInfo_->name, deviceInfo_->hasUnifiedMemory,
                                      deviceInfo_->recommendedMaxWorkingSetBytes, statistics.allocatedSystemBytes,
                                      statistics.inUseSystemBytes, statistics.deviceUtilizationPercent, wiredLimitMB);

    std::lock_guard guard(lock_);
    cachedSnapshot_ = snapshot;
    lastSampledAt_ = now;
    return snapshot;
}

}  // namespace hivelo
